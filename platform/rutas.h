#pragma once
// Paths, folders and environment lookups.
#include <QString>
#include <QStringList>

namespace plataforma {

// All trailing "/" and "\" removed, one "/" appended ("" gives "/").
QString AgregaBarra(const QString& carpeta);
// folder + name through AgregaBarra.
QString Ruta(const QString& carpeta, const QString& nombre);

// The existing path itself, else the first case-insensitive match component by component,
// else the path unchanged. For reads of files named in fixed text, whatever their case on disk.
QString ResuelveRuta(const QString& ruta);
// For writes: reuses the spelling of an existing case-insensitive match of the last component.
QString RutaParaEscribir(const QString& ruta);

// Entries of a folder sorted by name ignoring case (no "." or "..").
QStringList ListaOrdenada(const QString& carpeta, bool soloCarpetas = false);

// Environment value of `nombre` as written, else its upper form, else its lower form.
QString Entorno(const QString& nombre);

// The program folder: the executable's when writable, else the per-user data folder, else the
// private temporary one; empty when none can be used (`error` then says why).
QString CarpetaPrograma(QString* error = nullptr);
// The per-user data folder, made private as CreaCarpetaPrivada does; empty when refused
// (`error` then says why).
QString CarpetaDatosUsuario(QString* error = nullptr);
// `<system temp>/<program>-<uid>`, mode 0700, refused when a link or someone else's; then the
// folder "temporal" of the per-user data folder, under the same checks. Empty when neither can be
// used (`error` then says why). Created on each call when missing.
QString CarpetaTemporalPrivada(QString* error = nullptr);
// The executable's base name without extension (names the picture folders).
QString NombreEjecutable();

// Test overrides: an empty value restores the real folder.
void FijaCarpetaPrograma(const QString& carpeta);
void FijaCarpetaDatosUsuario(const QString& carpeta);
void FijaCarpetaTemporal(const QString& carpeta);

// Creates `carpeta` (and parents) with mode 0700 when missing. An existing one is used only
// when it is a real folder (not a link) of this user, and is set back to 0700. False when it
// cannot be; `error` then gets the reason for the operator.
bool CreaCarpetaPrivada(const QString& carpeta, QString* error = nullptr);
// True for a real folder (not a link) of this user that no one else can write in: what is
// saved there cannot be swapped or redirected by others.
bool CarpetaPropia(const QString& carpeta);

// Where an existing file really lies (links followed) when no one but this user and the system
// can have put it there: the file and every folder above it belong to this user or root, and
// no one else can write them (a world-writable folder only with the sticky bit, as /tmp; group
// write only for this user's own group). Else empty. For code the program loads: load the
// path returned, not the one given, so no link can be swapped in between.
QString RutaDeConfianza(const QString& ruta);

// Writes the file whole, owner-only (0600), through a new temporary file in the same folder
// renamed over the name: a link standing there is replaced, never followed. On failure the
// old file is kept and `error` gets the reason.
bool EscribeArchivoPrivado(const QString& ruta, const QByteArray& contenido, QString* error = nullptr);

// Frees `ruta` for a file that another program is about to create there: whatever stands at
// the name (a file, someone else's file, a link, dangling or not) is removed, never followed.
// A folder is not removed. False with the reason in `error` when the name is not free.
bool LiberaNombre(const QString& ruta, QString* error = nullptr);

}  // namespace plataforma
