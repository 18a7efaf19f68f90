#pragma once
// Message and input boxes with the old style numbers and answer codes.
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace plataforma {

// Buttons (style & 7).
inline constexpr int vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4,
                     vbRetryCancel = 5;
// Icons (style & 0x70).
inline constexpr int vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64;
// Default button (style & 0x300).
inline constexpr int vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512;
// The error handlers' buttons unless a caller gives others: Abort, Retry and Ignore with the
// critical icon (18).
inline constexpr int kBotonesError = vbAbortRetryIgnore + vbCritical;
// Answers.
inline constexpr int vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7;

// Shows the box and returns the answer. An empty title is the program's: the caption of the
// main window the box is shown over (a dialog's owner), else the application's display name.
// "\r\n" and a lone "\r" in the texts become line breaks. Escape or the close box give
// Cancel, or Abort in the abort/retry/ignore set, or OK when it is alone; a Yes/No box
// ignores them. Without a GUI the default button is answered and the text goes to stderr.
int MsgBox(const QString& prompt, int estilo = 0, const QString& titulo = {});

// The answer codes of a style's buttons, in order, and the default one.
QList<int> BotonesDeEstilo(int estilo);
int BotonPorDefecto(int estilo);

// Input box: the text typed, or nothing when cancelled. `oculto` masks the typing. An empty
// title as for MsgBox.
std::optional<QString> InputBox(const QString& prompt, const QString& titulo = {}, const QString& predeterminado = {},
                                bool oculto = false);

// Test hooks: replace the real boxes; an empty function restores them.
using GanchoMsgBox = std::function<int(const QString& prompt, int estilo, const QString& titulo)>;
using GanchoInputBox = std::function<std::optional<QString>(const QString& prompt, const QString& titulo,
                                                            const QString& predeterminado, bool oculto)>;
void FijaGanchoMsgBox(GanchoMsgBox g);
void FijaGanchoInputBox(GanchoInputBox g);

}  // namespace plataforma
