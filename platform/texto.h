#pragma once
// Text files exchanged with the Windows world.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>

namespace plataforma {

// UTF-8 when the bytes are valid UTF-8 (a BOM is dropped), otherwise Windows-1252.
QString DecodificaBytes(const QByteArray& bytes);
// Windows-1252 both ways, one byte per character (unmappable characters become "?").
QString DesdeCp1252(const QByteArray& bytes);
QByteArray ACp1252(const QString& texto);

// CR LF, LF and CR each end a line; a final line end makes no extra empty line.
QStringList DivideLineas(const QString& texto);

// Reads a whole text file (through ResuelveRuta); false when it cannot be read.
bool LeeArchivoTexto(const QString& ruta, QString* texto);
bool LeeLineas(const QString& ruta, QStringList* lineas);
// The first `cuantas` lines of a regular file, read no further than they end and never past
// 1 MiB (a longer line is cut there): a file of any size, a pipe or a device at the name can
// neither fill the memory nor stall the reading. The encoding is judged on those lines only.
// False when it is not a regular file or cannot be read.
bool LeePrimerasLineas(const QString& ruta, int cuantas, QStringList* lineas);
// The same for files from outside: only a regular file of at most `maximo` bytes is read (a pipe,
// a device or a larger file gives false and, in `error`, the reason), so memory stays bounded.
bool LeeArchivoTextoAcotado(const QString& ruta, qint64 maximo, QString* texto, QString* error = nullptr);
bool LeeBytesAcotado(const QString& ruta, qint64 maximo, QByteArray* bytes, QString* error = nullptr);
bool LeeLineasAcotado(const QString& ruta, qint64 maximo, QStringList* lineas, QString* error = nullptr);

// Hands `linea` the lines that DivideLineas(DecodificaBytes(bytes)) gives, one at a time, so a
// long text is never held decoded whole. Stops, with false, when `linea` returns false.
bool RecorreLineas(const QByteArray& bytes, const std::function<bool(const QString&)>& linea);

// The system's reason for a failed call on a file, in Spanish whatever the machine's language
// (the user reads it in a box): the usual ones by hand, any other as the system words it.
QString MotivoDelSistema(int numeroError);

// Opens `ruta` to append (each write one system call), creating it with `permisos`; never
// through a link, and only a regular file (a planted pipe would block). False with the reason.
bool AbreParaAnadir(QFile& archivo, const QString& ruta, int permisos, QString* error = nullptr);

// Writes the file whole or not at all (the old file stays until the new one is complete).
// On failure `error` gets the reason.
bool EscribeArchivoEntero(const QString& ruta, const QByteArray& contenido, QString* error = nullptr);

}  // namespace plataforma
