#pragma once
// Paths, folders and environment lookups.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct stat;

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

// The permission bits of a file that takes the place of `anterior` (what stands at the name,
// not followed; nullptr when nothing does): never writable by others. The bits of a regular
// file of this user or of root, without the set-id ones and with group write only when it had
// it; else, as for anything else at the name (a link, another user's file), those a new file
// gets under the umask, writable by its owner only.
int ModoDeReemplazo(const struct stat* anterior);
// A regular file of this user or of root: the only kind whose bits a replacement takes.
bool ArchivoDeConfianza(const struct stat& archivo);

// False, with the reason in `error`, when another user holds the name `ruta` in a folder with
// the sticky bit, where only they (or root, or the folder's owner) may replace it: known before
// anything is done for it. What cannot be looked at counts as replaceable here.
bool PuedeReemplazar(const QString& ruta, QString* error = nullptr);
// The same rule for a file already looked at (`archivo`, from fstat of an open one): what was
// opened is judged, not what stands at the name by now.
bool PuedeReemplazarArchivo(const QString& ruta, const struct stat& archivo);

// A file that takes a name's place only once it is whole. The new file is created beside the
// name exclusively (O_CREAT|O_EXCL|O_NOFOLLOW) and owner-only, so nothing planted there is
// written through and no one else opens it meanwhile; `confirma` gives it its mode, flushes it
// to disk, renames it over the name, which replaces a link standing there without following
// it, and flushes the folder. A name that another user holds in a folder with the sticky bit
// (which only that user may replace) is refused at `abre`, before anything is written. Unless confirmed, the new file is removed
// and the name is left as it was (except when only the folder's flush failed: the new file then
// stands at the name, and the failure says the disk is not to be trusted).
class ArchivoNuevo {
public:
    // `abre`'s mode: ModoDeReemplazo of what now stands at the name.
    static constexpr int kModoDelAnterior = -1;

    ArchivoNuevo() = default;
    ~ArchivoNuevo() { descarta(); }
    ArchivoNuevo(const ArchivoNuevo&) = delete;
    ArchivoNuevo& operator=(const ArchivoNuevo&) = delete;

    // With an open folder `carpetaFd` (>= 0) only the last part of `ruta` is used, inside that
    // folder; else in the folder of `ruta`, opened here. Either way the same folder to the end,
    // whatever happens to the path meanwhile. `error` gets the reason of a failure.
    bool abre(const QString& ruta, int modo, QString* error = nullptr, int carpetaFd = -1);
    bool escribe(const char* datos, qint64 n, QString* error = nullptr);
    bool confirma(QString* error = nullptr);
    void descarta();
    bool abierto() const { return fd_ >= 0; }
    // The open new file, for a copy the kernel makes into it; -1 when not open.
    int descriptor() const { return fd_; }
    const QString& ruta() const { return ruta_; }

private:
    bool falla(int err, QString* error);
    bool falla(const QString& motivo, QString* error);
    bool nombreAjeno() const;

    QString ruta_;
    QByteArray nombre_, temporal_;
    int fd_ = -1;
    int modo_ = 0600;
    int carpeta_ = -1;
};

// Opens `carpeta` (creating it when missing) only when it is a real folder, not a link, of
// this user or of root: what is written in it through the descriptor cannot be redirected.
// -1 with the reason in `error` otherwise.
int AbreCarpetaDeConfianza(const QString& carpeta, QString* error = nullptr);

// Writes the file whole, owner-only (0600), through a new temporary file in the same folder
// renamed over the name: a link standing there is replaced, never followed. On failure the
// old file is kept and `error` gets the reason.
bool EscribeArchivoPrivado(const QString& ruta, const QByteArray& contenido, QString* error = nullptr);

// Frees `ruta` for a file that another program is about to create there: whatever stands at
// the name (a file, someone else's file, a link, dangling or not) is removed, never followed.
// A folder is not removed. False with the reason in `error` when the name is not free.
bool LiberaNombre(const QString& ruta, QString* error = nullptr);

}  // namespace plataforma
