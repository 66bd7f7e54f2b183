(function(){
var entries=Array.prototype.slice.call(document.querySelectorAll('.entry'));
function key(t){var q=t.length>1&&t[0]==='"'&&t[t.length-1]==='"';
 return (q?t+'\n'+t.slice(1,-1).replace(/\\(["\\])/g,'$1'):t).toLowerCase();}
var names=entries.map(function(e){return key(e.querySelector('.name').textContent);});
var kinds=entries.map(function(e){return e.getAttribute('data-kind')||'';});
var filter=document.getElementById('filter'),kind=document.getElementById('kind'),shown=document.getElementById('shown');
function apply(){var q=filter.value.toLowerCase(),k=kind?kind.value:'',n=0;
 for(var i=0;i<entries.length;i++){var hit=names[i].indexOf(q)>=0&&(!k||kinds[i]===k);if(entries[i].hidden===hit)entries[i].hidden=!hit;if(hit)n++;}
 shown.textContent=n+' of '+entries.length+' entries shown';}
function zoom(z){document.documentElement.style.setProperty('--z',z);var r=document.getElementById('zoom'+z);if(!r)return;r.checked=true;
 var f=document.activeElement;if(f&&f.name==='zoom'&&f!==r)r.focus();}
filter.addEventListener('input',apply);
if(kind)kind.addEventListener('change',apply);
document.querySelectorAll('input[name=zoom]').forEach(function(r){r.addEventListener('change',function(){zoom(r.value);});});
document.addEventListener('keydown',function(ev){
 if(ev.ctrlKey||ev.metaKey||ev.altKey)return;
 if(ev.target===filter){if(ev.key==='Escape'){filter.value='';apply();}return;}
 if(ev.key==='/'){ev.preventDefault();filter.focus();}
 else if(ev.key==='1'||ev.key==='2'||ev.key==='4'){zoom(ev.key);}});
var checked=document.querySelector('input[name=zoom]:checked');if(checked)zoom(checked.value);
apply();
})();
