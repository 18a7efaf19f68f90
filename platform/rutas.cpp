/*
 * Path and folder helpers plus the POSIX checks that guard what the program writes and loads.
 * Names given in fixed text are matched against the disk ignoring case, one component at a time,
 * and the program, data and temporary folders come from the Fija* overrides held in this file's
 * globals or from the system. Private and trusted folders are judged with lstat or fstat on the
 * name itself or on an open descriptor, so a link or a swapped name is refused. ArchivoNuevo must
 * be used as abre, then any number of escribe, then confirma; descarta, also run by any failure
 * and by the destructor, drops an unconfirmed file.
 */
#include "platform/rutas.h"
#include "platform/texto.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

namespace {
// Test overrides stored by the Fija* setters; empty means the real folder is worked out.
QString gPrograma, gDatos, gTemporal;

// A name ending in "/" makes lstat follow a link: the checks look at the name without it.
QByteArray NombreSinBarraFinal(const QString& carpeta) {
    // Strips every trailing "/" but keeps a lone one, so "/tmp//" becomes "/tmp" and "/" stays
    // "/".
    QString c = carpeta;
    while (c.size() > 1 && c.endsWith(u'/')) c.chop(1);
    return QFile::encodeName(c);
}
}  // namespace

QString AgregaBarra(const QString& carpeta) {
    // Counts back over trailing "/" and "\": "a\/" gives n = 1 and "a/"; an empty or all-slash
    // name gives "/".
    qsizetype n = carpeta.size();
    while (n > 0 && (carpeta[n - 1] == u'/' || carpeta[n - 1] == u'\\')) --n;
    return carpeta.left(n) + u'/';
}

QString Ruta(const QString& carpeta, const QString& nombre) { return AgregaBarra(carpeta) + nombre; }

QString ResuelveRuta(const QString& ruta) {
    // An empty path, or one that exists as spelled, needs no search.
    if (ruta.isEmpty() || QFileInfo::exists(ruta)) return ruta;
    const bool absoluta = ruta.startsWith(u'/');
    // Empty parts from doubled slashes are dropped; the result is rebuilt with single slashes.
    const QStringList partes = ruta.split(u'/', Qt::SkipEmptyParts);
    // `actual` is the real path walked so far, used for the lookups; `salida` is the spelling
    // returned, without the "./" that Ruta puts before relative lookups.
    QString actual = absoluta ? QStringLiteral("/") : QStringLiteral(".");
    QString salida = absoluta ? QStringLiteral("/") : QString();
    for (qsizetype i = 0; i < partes.size(); ++i) {
        const QString& p = partes[i];
        QString encontrado;
        // The exact spelling is tried first, so the folder is listed only on a miss.
        if (QFileInfo::exists(Ruta(actual, p))) {
            encontrado = p;
        } else {
            // With several case-insensitive matches, the first in the listing's order wins.
            const QStringList entradas = ListaOrdenada(actual);
            for (const QString& e : entradas)
                if (e.compare(p, Qt::CaseInsensitive) == 0) {
                    encontrado = e;
                    break;
                }
        }
        // One component with no match at all gives back the original path untouched, never a
        // partial result.
        if (encontrado.isEmpty()) return ruta;
        actual = Ruta(actual, encontrado);
        // A "/" goes only between components: nothing is added at the start or after the leading
        // "/". If "/datos/archivo.txt" exists, "/Datos/ARCHIVO.txt" walks "/" to "/datos" to
        // "/datos/archivo.txt".
        salida += (salida.isEmpty() || salida.endsWith(u'/') ? QString() : QStringLiteral("/")) + encontrado;
    }
    return salida;
}

QString RutaParaEscribir(const QString& ruta) {
    if (QFileInfo::exists(ruta)) return ruta;
    const QFileInfo fi(ruta);
    // The folder is resolved as for reads; only the last component then takes the spelling of an
    // existing match, else the name is kept as given for a new file.
    const QString carpeta = ResuelveRuta(fi.path());
    const QString nombre = fi.fileName();
    // A folder that cannot be listed gives no entries, so the name is kept as given.
    for (const QString& e : ListaOrdenada(carpeta))
        if (e.compare(nombre, Qt::CaseInsensitive) == 0) return Ruta(carpeta, e);
    return Ruta(carpeta, nombre);
}

QStringList ListaOrdenada(const QString& carpeta, bool soloCarpetas) {
    QDir d(carpeta);
    // Hidden and system entries are included so a dot-file or special file still matches; only "."
    // and ".." are left out.
    QDir::Filters f =
        QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | (soloCarpetas ? QDir::Dirs : (QDir::Dirs | QDir::Files));
    return d.entryList(f, QDir::Name | QDir::IgnoreCase);
}

QString Entorno(const QString& nombre) {
    // A variable that is set but empty still counts as found and ends the search.
    for (const QString& n : {nombre, nombre.toUpper(), nombre.toLower()}) {
        const QByteArray clave = n.toLocal8Bit();
        if (qEnvironmentVariableIsSet(clave.constData())) return qEnvironmentVariable(clave.constData());
    }
    return {};
}

bool CreaCarpetaPrivada(const QString& carpeta, QString* error) {
    const auto falla = [&](const QString& motivo) {
        if (error) *error = QStringLiteral("No se puede usar la carpeta %1: %2.").arg(carpeta, motivo);
        return false;
    };
    if (carpeta.isEmpty()) return falla(QStringLiteral("no tiene nombre"));
    // Without its trailing "/" the name is looked at itself, so a link standing there is seen as a
    // link.
    const QByteArray nativo = NombreSinBarraFinal(carpeta);
    struct stat st {};
    if (::lstat(nativo.constData(), &st) != 0) {
        // Any failure other than a missing name (permissions, a loop) is refused rather than
        // creating anything.
        if (errno != ENOENT) return falla(MotivoDelSistema(errno));
        // Parents get the default mode from mkpath; only the last folder is made 0700.
        const QString padre = QFileInfo(QFile::decodeName(nativo)).path();
        // EEXIST is let through because another process may create the name between lstat and
        // mkdir; the second lstat then judges whatever stands there.
        if (!QDir().mkpath(padre) || (::mkdir(nativo.constData(), 0700) != 0 && errno != EEXIST))
            return falla(QStringLiteral("no se pudo crear (%1)").arg(MotivoDelSistema(errno)));
        if (::lstat(nativo.constData(), &st) != 0) return falla(MotivoDelSistema(errno));
    }
    // What others planted or own could be swapped or read by them.
    if (S_ISLNK(st.st_mode)) return falla(QStringLiteral("es un enlace simbólico"));
    if (!S_ISDIR(st.st_mode)) return falla(QStringLiteral("no es una carpeta"));
    // Compared with the real user id, not the effective one.
    if (st.st_uid != ::getuid()) return falla(QStringLiteral("pertenece a otro usuario"));
    // Exactly 0700, with no set-id or sticky bit, needs no change; any other mode is reset.
    if ((st.st_mode & 07777) == 0700) return true;
    // Through a descriptor of that very folder, so a swap in between changes nothing.
    const int fd = ::open(nativo.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The descriptor is accepted only for the same device and inode that lstat saw, and O_NOFOLLOW
    // refuses a link swapped in meanwhile.
    struct stat abierta {};
    const bool ok = fd >= 0 && ::fstat(fd, &abierta) == 0 && abierta.st_dev == st.st_dev &&
                    abierta.st_ino == st.st_ino && ::fchmod(fd, 0700) == 0;
    // errno is kept before close can overwrite it.
    const int err = errno;
    if (fd >= 0) ::close(fd);
    if (!ok) return falla(QStringLiteral("no se pudo dejar solo para su dueño (%1)").arg(MotivoDelSistema(err)));
    return true;
}

namespace {
// The umask, read without changing it: umask() sets it too, for every thread meanwhile.
mode_t Mascara() {
    // Reads the octal value of the first "Umask:" line of /proc/self/status.
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char linea[256];
        unsigned m = 0;
        bool hallada = false;
        while (!hallada && std::fgets(linea, sizeof linea, f)) hallada = std::sscanf(linea, "Umask: %o", &m) == 1;
        std::fclose(f);
        // Only the permission bits are kept.
        if (hallada) return mode_t(m & 0777);
    }
    // Without that line the umask is read by setting and restoring it, which changes it for every
    // thread for that moment.
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

// Shared reason for a name another user holds, used by PuedeReemplazar and ArchivoNuevo.
const QString kNombreAjeno = QStringLiteral("el nombre pertenece a otro usuario");

// In a folder with the sticky bit (a shared one, as /tmp) only the owner of a name, the
// folder's or root may rename over it.
bool Reemplazable(int carpeta, const struct stat& nombre) {
    // Only a name held by another user, in a sticky folder owned by another user, with this
    // process not root, is refused; a folder that cannot be looked at counts as replaceable.
    struct stat suya {};
    return nombre.st_uid == ::geteuid() || ::geteuid() == 0 || ::fstat(carpeta, &suya) != 0 ||
           !(suya.st_mode & S_ISVTX) || suya.st_uid == ::geteuid();
}
}  // namespace

bool PuedeReemplazar(const QString& ruta, QString* error) {
    const QFileInfo fi(ruta);
    // O_PATH opens the folder only for lookups, so no read permission on it is needed.
    const int carpeta = ::open(QFile::encodeName(fi.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    // A folder that cannot be opened, or a name that is missing or cannot be looked at, counts as
    // replaceable.
    const bool ok = carpeta < 0 ||
                    ::fstatat(carpeta, QFile::encodeName(fi.fileName()).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                    Reemplazable(carpeta, st);
    if (carpeta >= 0) ::close(carpeta);
    if (!ok && error) *error = QStringLiteral("No se pudo escribir el archivo %1: %2.").arg(ruta, kNombreAjeno);
    return ok;
}

bool PuedeReemplazarArchivo(const QString& ruta, const struct stat& archivo) {
    const int carpeta = ::open(QFile::encodeName(QFileInfo(ruta).path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Same rule as PuedeReemplazar, but on the given stat instead of a fresh look at the name.
    const bool ok = carpeta < 0 || Reemplazable(carpeta, archivo);
    if (carpeta >= 0) ::close(carpeta);
    return ok;
}

bool ArchivoDeConfianza(const struct stat& archivo) {
    // Owned by the effective user or by root; a link, a folder or another user's file never
    // qualifies.
    return S_ISREG(archivo.st_mode) && (archivo.st_uid == ::geteuid() || archivo.st_uid == 0);
}

int ModoDeReemplazo(const struct stat* anterior) {
    // Masking with 0775 drops set-id, sticky and others' write but keeps group write: 04755 gives
    // 0755, 0664 stays 0664.
    if (anterior && ArchivoDeConfianza(*anterior)) return int(anterior->st_mode & 0775);
    // A new file's mode under the umask, with group and others' write always removed: umask 002
    // gives 0644, umask 077 gives 0600.
    return int(0666 & ~Mascara() & ~0022);
}

// An error number of 0 becomes EIO, so a failure is never reported without a reason.
bool ArchivoNuevo::falla(int err, QString* error) { return falla(MotivoDelSistema(err ? err : EIO), error); }

bool ArchivoNuevo::falla(const QString& motivo, QString* error) {
    if (error) *error = QStringLiteral("No se pudo escribir el archivo %1: %2.").arg(ruta_, motivo);
    // Every failure discards the new file and closes the folder, leaving the object as if never
    // opened.
    descarta();
    return false;
}

bool ArchivoNuevo::nombreAjeno() const {
    struct stat st {};
    // True only when something stands at the name and belongs to another effective user; explains
    // a refused rename.
    return ::fstatat(carpeta_, nombre_.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid != ::geteuid();
}

bool ArchivoNuevo::abre(const QString& ruta, int modo, QString* error, int carpetaFd) {
    // Any earlier open is discarded first, so one object can be reused.
    descarta();
    ruta_ = ruta;
    const QFileInfo fi(ruta);
    nombre_ = QFile::encodeName(fi.fileName());
    // A path ending in "/" has no file name and is refused as a folder.
    if (nombre_.isEmpty()) return falla(EISDIR, error);
    // The new file is made, renamed and removed in this one open folder (a copy of the caller's
    // descriptor, which it may close meanwhile): a path that changes meanwhile cannot leave it
    // behind half written.
    const QByteArray carpeta = QFile::encodeName(fi.path());
    carpeta_ = carpetaFd >= 0 ? ::fcntl(carpetaFd, F_DUPFD_CLOEXEC, 0)
                              : ::open(carpeta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder one may write in but not read (a drop box): written in all the same, only it
    // cannot be flushed.
    if (carpeta_ < 0 && carpetaFd < 0 && errno == EACCES)
        carpeta_ = ::open(carpeta.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (carpeta_ < 0) return falla(errno, error);
    const int dir = carpeta_;
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW looks at a link itself, so its target's owner or type never decides.
    const bool hay = ::fstatat(dir, nombre_.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!hay && errno != ENOENT) return falla(errno, error);
    if (hay && S_ISDIR(st.st_mode)) return falla(EISDIR, error);
    if (hay && !Reemplazable(dir, st)) return falla(kNombreAjeno, error);
    // An explicit mode is masked to 0777, so set-id and sticky bits asked for are dropped.
    modo_ = modo == kModoDelAnterior ? ModoDeReemplazo(hay ? &st : nullptr) : (modo & 0777);
    // Created new under a random name, retried on a clash: never opens what stands there. Owner
    // only until it is whole; its mode comes at `confirma`.
    int err = EEXIST;
    // Up to 100 names are tried, only while the failure is EEXIST; any other error stops at once.
    for (int intento = 0; intento < 100 && fd_ < 0 && err == EEXIST; ++intento) {
        // The suffix is base 36; setting bit 40 keeps it at least 8 digits long, and the name is
        // the target's plus "." and that suffix.
        temporal_ = nombre_ + '.' + QByteArray::number(QRandomGenerator::system()->generate64() | 1ULL << 40, 36);
        // O_EXCL with O_NOFOLLOW never opens anything already standing there, link or file; 0600
        // keeps it owner-only until confirma.
        fd_ = ::openat(dir, temporal_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        err = errno;
    }
    if (fd_ < 0) {
        // Cleared so that descarta never unlinks a name this object did not create.
        temporal_.clear();
        return falla(err, error);
    }
    return true;
}

bool ArchivoNuevo::escribe(const char* datos, qint64 n, QString* error) {
    // Writing before abre, after a failure or after confirma fails with EBADF.
    if (fd_ < 0) return falla(EBADF, error);
    // Short writes continue from where they stopped, EINTR retries, and a write of zero bytes is
    // taken as ENOSPC.
    while (n > 0) {
        const ssize_t hecho = ::write(fd_, datos, size_t(n));
        if (hecho < 0 && errno == EINTR) continue;
        if (hecho <= 0) return falla(hecho < 0 ? errno : ENOSPC, error);
        datos += hecho;
        n -= hecho;
    }
    return true;
}

bool ArchivoNuevo::confirma(QString* error) {
    if (fd_ < 0) return falla(EBADF, error);
    // The final mode is set only now, when the content is whole.
    if (::fchmod(fd_, mode_t(modo_)) != 0) return falla(errno, error);
    // The data reaches the disk before the name can point at it.
    if (::fsync(fd_) != 0) return falla(errno, error);
    const int fd = fd_;
    // fd_ is cleared before close, so a failing close is not repeated by descarta.
    fd_ = -1;
    if (::close(fd) != 0) return falla(errno, error);
    // rename replaces whatever stands at the name (a link included) without following it.
    if (::renameat(carpeta_, temporal_.constData(), carpeta_, nombre_.constData()) != 0) {
        const int err = errno;
        // A refusal caused by another user's file at the name is reported as that, not as a bare
        // permission error.
        if ((err == EPERM || err == EACCES) && nombreAjeno()) return falla(kNombreAjeno, error);
        return falla(err, error);
    }
    // After the rename nothing stands at the temporary name, so descarta must not unlink it.
    temporal_.clear();
    // The rename is on disk only once the folder is: before that a crash may bring the old file
    // back after the caller went on (a module replaced, its backup lost). EINVAL: a file system
    // that cannot flush a folder; EBADF: a folder that could not be opened for reading.
    if (::fsync(carpeta_) != 0 && errno != EINVAL && errno != EBADF) return falla(errno, error);
    // Here descarta only closes the folder descriptor.
    descarta();
    return true;
}

void ArchivoNuevo::descarta() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Removed through the same folder descriptor, so the right file goes even if the path moved.
    if (!temporal_.isEmpty()) ::unlinkat(carpeta_, temporal_.constData(), 0);
    temporal_.clear();
    if (carpeta_ >= 0) ::close(carpeta_);
    carpeta_ = -1;
}

int AbreCarpetaDeConfianza(const QString& carpeta, QString* error) {
    const auto falla = [&](const QString& motivo) {
        if (error) *error = QStringLiteral("No se puede usar la carpeta %1: %2.").arg(carpeta, motivo);
        return -1;
    };
    if (carpeta.isEmpty()) return falla(QStringLiteral("no tiene nombre"));
    const QByteArray nativo = NombreSinBarraFinal(carpeta);
    // A new folder gets 0777 less the umask; a name already there, of any kind, is left to the
    // checks below.
    if (::mkdir(nativo.constData(), 0777) != 0 && errno != EEXIST)
        return falla(QStringLiteral("no se pudo crear (%1)").arg(MotivoDelSistema(errno)));
    const int fd = ::open(nativo.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        // ELOOP is how O_NOFOLLOW reports a link; otherwise lstat tells a link apart from other
        // failures.
        if (err == ELOOP || (::lstat(nativo.constData(), &st) == 0 && S_ISLNK(st.st_mode)))
            return falla(QStringLiteral("es un enlace simbólico"));
        return falla(err == ENOTDIR ? QStringLiteral("no es una carpeta") : MotivoDelSistema(err));
    }
    // Checked on the open folder itself, so a swap of the name in between changes nothing.
    struct stat st {};
    const bool leida = ::fstat(fd, &st) == 0;
    const int err = errno;
    // The open descriptor is returned; the caller must close it.
    if (leida && (st.st_uid == ::geteuid() || st.st_uid == 0)) return fd;
    ::close(fd);
    return falla(leida ? QStringLiteral("pertenece a otro usuario") : MotivoDelSistema(err));
}

bool EscribeArchivoPrivado(const QString& ruta, const QByteArray& contenido, QString* error) {
    ArchivoNuevo archivo;
    // Each step runs only when the previous one succeeded, and a failing step has already
    // discarded the new file.
    return archivo.abre(ruta, 0600, error) && archivo.escribe(contenido.constData(), contenido.size(), error) &&
           archivo.confirma(error);
}

bool LiberaNombre(const QString& ruta, QString* error) {
    const QByteArray nativo = QFile::encodeName(ruta);
    struct stat st {};
    // A missing name is already free; any other lstat failure leaves st zeroed, so unlink is tried
    // and reports its own error.
    if (::lstat(nativo.constData(), &st) != 0 && errno == ENOENT) return true;
    int err = 0;
    if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (::unlink(nativo.constData()) != 0 && errno != ENOENT)
        err = errno;
    // A second lstat makes sure the name stayed free; anything recreated meanwhile is reported as
    // EEXIST.
    if (!err && ::lstat(nativo.constData(), &st) == 0) err = EEXIST;  // something came back
    if (!err) return true;
    if (error) *error = QStringLiteral("No se pudo quitar %1: %2.").arg(ruta, MotivoDelSistema(err));
    return false;
}

bool CarpetaPropia(const QString& carpeta) {
    struct stat st {};
    if (carpeta.isEmpty() || ::lstat(NombreSinBarraFinal(carpeta).constData(), &st) != 0) return false;
    // Owned by the real user and writable by neither group nor others; a link never passes, since
    // lstat does not follow it.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0022) == 0;
}

QString RutaDeConfianza(const QString& ruta) {
    // canonicalFilePath follows every link and is empty for a missing file, which is refused.
    const QString real = ruta.isEmpty() ? QString() : QFileInfo(ruta).canonicalFilePath();
    if (real.isEmpty()) return {};
    const uid_t yo = ::geteuid();
    const gid_t miGrupo = ::getegid();
    QString actual = real;
    // Walks from the file up to "/": the first pass checks the file, every later pass a folder.
    for (bool archivo = true;; archivo = false) {
        struct stat st {};
        if (::lstat(QFile::encodeName(actual).constData(), &st) != 0) return {};
        if (archivo ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)) return {};
        if (st.st_uid != yo && st.st_uid != 0) return {};
        // The sticky exemption covers folders only: a world-writable /tmp owned by root with mode
        // 01777 passes, while group write passes only for this process's own group.
        const bool fija = !archivo && (st.st_mode & S_ISVTX);  // others cannot replace what is ours
        if ((st.st_mode & S_IWOTH) && !fija) return {};
        if ((st.st_mode & S_IWGRP) && st.st_gid != miGrupo && !fija) return {};
        // Returns the canonical path, not the one given.
        if (actual == QLatin1String("/")) return real;
        const qsizetype barra = actual.lastIndexOf(u'/');
        // A folder directly under the root has its "/" at index 0, so "/home" is followed by "/".
        actual = barra <= 0 ? QStringLiteral("/") : actual.left(barra);
    }
}

QString CarpetaDatosUsuario(QString* error) {
    QString c = gDatos;
    if (c.isEmpty()) c = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Last fallback when Qt gives no data location.
    if (c.isEmpty()) c = QDir::homePath() + QStringLiteral("/.local/share/certificado");
    QString motivo;
    if (CreaCarpetaPrivada(c, &motivo)) return c;
    // A refusal is logged as well as handed back.
    qWarning("%s", qPrintable(motivo));
    if (error) *error = motivo;
    return {};
}

QString CarpetaPrograma(QString* error) {
    // The override is read on every call, before the cached value.
    if (!gPrograma.isEmpty()) return gPrograma;
    // Worked out once per process and cached, even when it came out empty.
    static const QString calculada = [] {
        const QString exe = QCoreApplication::applicationDirPath();
        const QFileInfo fi(exe);
        if (!exe.isEmpty() && fi.isDir() && fi.isWritable()) return exe;
        // A refused data folder leaves at least the private temporary one.
        const QString datos = CarpetaDatosUsuario();
        return datos.isEmpty() ? CarpetaTemporalPrivada() : datos;
    }();
    // When nothing could be used, the reason comes from asking CarpetaTemporalPrivada again.
    if (calculada.isEmpty() && error) CarpetaTemporalPrivada(error);
    return calculada;
}

QString CarpetaTemporalPrivada(QString* error) {
    if (!gTemporal.isEmpty()) {
        // An override is made if missing and returned as it is.
        QDir().mkpath(gTemporal);
        return gTemporal;
    }
    // The program's name, or "certificado", plus the real uid: uid 1000 gives "certificado-1000".
    const QString nombre = (QCoreApplication::applicationName().isEmpty() ? QStringLiteral("certificado")
                                                                          : QCoreApplication::applicationName()) +
                           u'-' + QString::number(::getuid());
    const QString c = Ruta(QDir::tempPath(), nombre);
    QString motivoSistema, motivoDatos;
    if (CreaCarpetaPrivada(c, &motivoSistema)) return c;
    // Anyone can take that name first: the user's own data folder cannot be taken.
    const QString datos = CarpetaDatosUsuario(&motivoDatos);
    const QString propia = datos.isEmpty() ? QString() : Ruta(datos, QStringLiteral("temporal"));
    if (!propia.isEmpty() && CreaCarpetaPrivada(propia, &motivoDatos)) return propia;
    // Both reasons are kept, joined by CRLF.
    if (error) *error = motivoSistema + QStringLiteral("\r\n") + motivoDatos;
    return {};
}

QString NombreEjecutable() {
    // completeBaseName drops only the last extension: "a.b.exe" gives "a.b".
    QString n = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (n.isEmpty()) n = QCoreApplication::applicationName();
    return n;
}

// Clearing the program folder override falls back to the value CarpetaPrograma already cached.
void FijaCarpetaPrograma(const QString& c) { gPrograma = c; }
void FijaCarpetaDatosUsuario(const QString& c) { gDatos = c; }
void FijaCarpetaTemporal(const QString& c) { gTemporal = c; }

}  // namespace plataforma
