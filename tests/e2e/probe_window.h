// probe_window.h: what zarn_e2e_probe.exe offers the driver's own checks.
#ifndef ZARN_TESTS_E2E_PROBE_WINDOW_H
#define ZARN_TESTS_E2E_PROBE_WINDOW_H

// Commands: an open-file dialog (logs "chose <path>" or "cancelled"), a
// Yes/No question (logs "answer <id>"), a status text (logs "status set").
// A selection in the log logs "selected <index>".
enum { kProbeOpenFile = 201, kProbeAsk = 202, kProbeSetStatus = 203 };

#define kProbeOpenTitle "Probe: open a file"
#define kProbeQuestion "Replace the probe file?      "
#define kProbeQuestionCaption "Probe info"
// A character beyond ASCII, so the code page conversions are crossed too.
#define kProbeStatusText "Probe status \xe9"

#endif
