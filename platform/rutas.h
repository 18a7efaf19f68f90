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

// The program folder: the executable's when writable, else the per-user data folder.
QString CarpetaPrograma();
// The per-user data folder (created when missing).
QString CarpetaDatosUsuario();
// `<system temp>/<program>-<uid>`, mode 0700, refused when a link or someone else's
// (then an empty string). Created on each call when missing.
QString CarpetaTemporalPrivada();
// The executable's base name without extension (names the picture folders).
QString NombreEjecutable();

// Test overrides: an empty value restores the real folder.
void FijaCarpetaPrograma(const QString& carpeta);
void FijaCarpetaDatosUsuario(const QString& carpeta);
void FijaCarpetaTemporal(const QString& carpeta);

// Creates `carpeta` (and parents) with mode 0700 when missing; false when it cannot.
bool CreaCarpetaPrivada(const QString& carpeta);
// True for a real folder (not a link) of this user that no one else can write in: what is
// saved there cannot be swapped or redirected by others.
bool CarpetaPropia(const QString& carpeta);

}  // namespace plataforma
