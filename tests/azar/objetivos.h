#pragma once
// Parsers of outside input driven with arbitrary bytes: each target checks what must hold for
// any input and returns the first thing that did not ("" when all held).
#include <QByteArray>
#include <QString>

namespace azar {

// Statement rewriting for Oracle and the drop test, on the bytes read as UTF-8.
QString Oracle(const QByteArray& bytes);
// Connection strings: the reader on the bytes, and values written by CitaValor read back whole.
QString Cadena(const QByteArray& bytes);
// Text decoding, line splitting (whole and line by line) and the Windows-1252 round trip.
QString Texto(const QByteArray& bytes);
// The settings file read from `carpeta` after the bytes are written there.
QString Configuracion(const QByteArray& bytes, const QString& carpeta);

}  // namespace azar
