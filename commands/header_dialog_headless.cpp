// header_dialog_headless.cpp: the sprite header dialog without a window. It
// records what it would show and takes its answer from the headless shell's
// queue; with no answer queued it is confirmed unchanged.
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/shell.h"
#include "commands/header_fields.h"

void SpriteHeaderDialog(void) {
  DialogCancelled = 0;
  char texts[HEADER_FIELD_COUNT][HEADER_TEXT_SIZE];
  FormatHeaderFields(CurrentSprite, texts);
  std::vector<std::string> shown(texts, texts + HEADER_FIELD_COUNT);
  HeadlessShownHeaders().push_back(shown);

  HeaderAnswer answer;
  int answered = HeadlessTakeHeaderAnswer(&answer);
  if (!answered || answer.cancel) {
    HeadlessTakenHeaders().push_back(shown);
    DialogCancelled = answered;
    return;
  }
  // A field the answer leaves out keeps the text the box showed, which
  // parses back to the same value.
  StoreHeaderField(CurrentSprite, ORIGSIZE_AT, answer.origsize ? answer.origsize : texts[0]);
  StoreHeaderField(CurrentSprite, LEFTOFFSET_AT, answer.leftoffset ? answer.leftoffset : texts[3]);
  StoreHeaderField(CurrentSprite, TOPOFFSET_AT, answer.topoffset ? answer.topoffset : texts[4]);
  FormatHeaderFields(CurrentSprite, texts);
  HeadlessTakenHeaders().push_back(std::vector<std::string>(texts, texts + HEADER_FIELD_COUNT));
}
