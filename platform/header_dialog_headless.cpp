// header_dialog_headless.cpp: the sprite header dialog without a window. It
// records what it would show and takes its answers from its queue; with none
// queued it is confirmed unchanged.
#include <string>
#include <vector>

#include "platform/header_fields.h"
#include "platform/headless.h"
#include "platform/shell.h"

void ScriptedHeaderDialog::Queue(HeaderAnswer answer) {
  // Copy the texts so the caller's strings need not outlive the call.
  Answer kept;
  kept.cancel = answer.cancel;
  const char* fields[3] = {answer.origsize, answer.leftoffset, answer.topoffset};
  for (int i = 0; i < 3; i++) {
    kept.given[i] = fields[i] != 0;
    kept.texts[i] = fields[i] ? fields[i] : "";
  }
  answers_.push_back(kept);
}

void ScriptedHeaderDialog::Clear(void) {
  answers_.clear();
  shown_.clear();
  taken_.clear();
}

int ScriptedHeaderDialog::Confirm(unsigned char* header) {
  char texts[HEADER_FIELD_COUNT][HEADER_TEXT_SIZE];
  FormatHeaderFields(header, texts);
  shown_.push_back(std::vector<std::string>(texts, texts + HEADER_FIELD_COUNT));
  if (answers_.empty() || answers_.front().cancel) {
    // Confirmed unchanged, or cancelled: the header stays as shown.
    taken_.push_back(shown_.back());
    int cancelled = !answers_.empty();
    if (cancelled) answers_.pop_front();
    return !cancelled;
  }
  Answer answer = answers_.front();
  answers_.pop_front();
  // A field the answer leaves out keeps the text the box showed, which
  // parses back to the same value.
  static const int kEdited[3] = {0, 3, 4};  // origsize, leftoffset, topoffset
  static const int kAt[3] = {ORIGSIZE_AT, LEFTOFFSET_AT, TOPOFFSET_AT};
  for (int i = 0; i < 3; i++) {
    StoreHeaderField(header, kAt[i], answer.given[i] ? answer.texts[i].c_str() : texts[kEdited[i]]);
  }
  FormatHeaderFields(header, texts);
  taken_.push_back(std::vector<std::string>(texts, texts + HEADER_FIELD_COUNT));
  return 1;
}
