#pragma once
// The common error box and its log line.
#include "platform/errores.h"

#include <QDateTime>
#include <QString>
#include <optional>

// Shared core of every error handler: shows the box (when the number is not 0), appends the
// log line to `rutaLog` and returns the answer (0 when nothing was shown). With `abrirAntes`
// the log is opened before the box, so it is created even for number 0. A log that cannot be
// opened or written loses the line only; the box is still shown. An empty `rutaLog` logs nothing.
// The log is never opened through a link, and a new one is created owner-only (0600).
int MostrarYRegistrar(const plataforma::ErrorRegistro& err, int botones, const std::optional<QString>& rutina,
                      const QString& rutaLog, bool abrirAntes);

// Shows the error with `Botones` (kBotonesError by default) and logs it to QVERR.LOG in the temporary
// folder. Returns the operator's answer: 4 retry, 5 go on, anything else leave.
int ManejaError(const plataforma::ErrorRegistro& ErrObj, std::optional<int> Botones = {},
                std::optional<QString> Rutina = {});

// The answer's name in the log line ("" for answers without one).
QString NombreRespuesta(int respuesta);

// The log line without its CR LF, for a given moment and answer. Control characters and line
// separators inside the routine and the message become blanks: one error, one line.
QString LineaLog(const QDateTime& momento, const std::optional<QString>& rutina, const QString& mensaje, int respuesta);

// The box text and title the handlers show.
QString MensajeError(const plataforma::ErrorRegistro& err);
QString TituloError(const plataforma::ErrorRegistro& err, const std::optional<QString>& rutina);

// QVERR.LOG in the folder the common handler logs to: TMP's (as it always was) only when it is a
// folder of the user's own, else the private temporary folder; empty when none is usable.
QString RutaLogComun();
