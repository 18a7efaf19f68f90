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
int MostrarYRegistrar(const plataforma::ErrorRegistro& err, int botones, const std::optional<QString>& rutina,
                      const QString& rutaLog, bool abrirAntes);

// Shows the error with `Botones` (18 by default) and logs it to QVERR.LOG in the temporary
// folder. Returns the operator's answer: 4 retry, 5 go on, anything else leave.
int ManejaError(const plataforma::ErrorRegistro& ErrObj, std::optional<int> Botones = {},
                std::optional<QString> Rutina = {});

// The answer's name in the log line ("" for answers without one).
QString NombreRespuesta(int respuesta);

// The log line without its CR LF, for a given moment and answer.
QString LineaLog(const QDateTime& momento, const std::optional<QString>& rutina, const QString& mensaje,
                 int respuesta);

// The box text and title the handlers show.
QString MensajeError(const plataforma::ErrorRegistro& err);
QString TituloError(const plataforma::ErrorRegistro& err, const std::optional<QString>& rutina);

// QVERR.LOG in the folder the common handler logs to (empty when no folder is usable).
QString RutaLogComun();
