// commands.h: the menu commands that the main window dispatches, and the
// program-wide state that the main window's creation clears.
#ifndef ZARN_APP_COMMANDS_H
#define ZARN_APP_COMMANDS_H

void BreakWad(void);            // command 136
void MakeWad(void);             // command 137
void ConvertSpriteToPcx(void);  // command 129
void ConvertPcxToSprite(void);  // command 130

// The loaded lump of the sprite-to-PCX command; none at start-up.
extern unsigned char* ZarnSpriteMemptr;

#endif
