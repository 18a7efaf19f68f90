#include "platform/rutas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

namespace {
QString gPrograma, gDatos, gTemporal;

// A name ending in "/" makes lstat follow a link: the checks look at the name without it.
QByteArray NombreSinBarraFinal(const QString& carpeta) {
    QString c = carpeta;
    while (c.size() > 1 && c.endsWith(u'/')) c.chop(1);
    return QFile::encodeName(c);
}
}  // namespace

QString AgregaBarra(const QString& carpeta) {
    qsizetype n = carpeta.size();
    while (n > 0 && (carpeta[n - 1] == u'/' || carpeta[n - 1] == u'\\')) --n;
    return carpeta.left(n) + u'/';
}

QString Ruta(const QString& carpeta, const QString& nombre) { return AgregaBarra(carpeta) + nombre; }

QString ResuelveRuta(const QString& ruta) {
    if (ruta.isEmpty() || QFileInfo::exists(ruta)) return ruta;
    const bool absoluta = ruta.startsWith(u'/');
    const QStringList partes = ruta.split(u'/', Qt::SkipEmptyParts);
    QString actual = absoluta ? QStringLiteral("/") : QStringLiteral(".");
    QString salida = absoluta ? QStringLiteral("/") : QString();
    for (qsizetype i = 0; i < partes.size(); ++i) {
        const QString& p = partes[i];
        QString encontrado;
        if (QFileInfo::exists(Ruta(actual, p))) {
            encontrado = p;
        } else {
            const QStringList entradas = ListaOrdenada(actual);
            for (const QString& e : entradas)
                if (e.compare(p, Qt::CaseInsensitive) == 0) {
                    encontrado = e;
                    break;
                }
        }
        if (encontrado.isEmpty()) return ruta;
        actual = Ruta(actual, encontrado);
        salida += (salida.isEmpty() || salida.endsWith(u'/') ? QString() : QStringLiteral("/")) + encontrado;
    }
    return salida;
}

QString RutaParaEscribir(const QString& ruta) {
    if (QFileInfo::exists(ruta)) return ruta;
    const QFileInfo fi(ruta);
    const QString carpeta = ResuelveRuta(fi.path());
    const QString nombre = fi.fileName();
    for (const QString& e : ListaOrdenada(carpeta))
        if (e.compare(nombre, Qt::CaseInsensitive) == 0) return Ruta(carpeta, e);
    return Ruta(carpeta, nombre);
}

QStringList ListaOrdenada(const QString& carpeta, bool soloCarpetas) {
    QDir d(carpeta);
    QDir::Filters f =
        QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | (soloCarpetas ? QDir::Dirs : (QDir::Dirs | QDir::Files));
    return d.entryList(f, QDir::Name | QDir::IgnoreCase);
}

QString Entorno(const QString& nombre) {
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
    const QByteArray nativo = NombreSinBarraFinal(carpeta);
    struct stat st {};
    if (::lstat(nativo.constData(), &st) != 0) {
        if (errno != ENOENT) return falla(QString::fromLocal8Bit(std::strerror(errno)));
        const QString padre = QFileInfo(QFile::decodeName(nativo)).path();
        if (!QDir().mkpath(padre) || (::mkdir(nativo.constData(), 0700) != 0 && errno != EEXIST))
            return falla(QStringLiteral("no se pudo crear (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
        if (::lstat(nativo.constData(), &st) != 0) return falla(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // What others planted or own could be swapped or read by them.
    if (S_ISLNK(st.st_mode)) return falla(QStringLiteral("es un enlace simbólico"));
    if (!S_ISDIR(st.st_mode)) return falla(QStringLiteral("no es una carpeta"));
    if (st.st_uid != ::getuid()) return falla(QStringLiteral("pertenece a otro usuario"));
    if ((st.st_mode & 07777) == 0700) return true;
    // Through a descriptor of that very folder, so a swap in between changes nothing.
    const int fd = ::open(nativo.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat abierta {};
    const bool ok = fd >= 0 && ::fstat(fd, &abierta) == 0 && abierta.st_dev == st.st_dev &&
                    abierta.st_ino == st.st_ino && ::fchmod(fd, 0700) == 0;
    const int err = errno;
    if (fd >= 0) ::close(fd);
    if (!ok)
        return falla(
            QStringLiteral("no se pudo dejar solo para su dueño (%1)").arg(QString::fromLocal8Bit(std::strerror(err))));
    return true;
}

bool EscribeArchivoPrivado(const QString& ruta, const QByteArray& contenido, QString* error) {
    const auto falla = [&](int err) {
        if (error)
            *error = QStringLiteral("No se pudo escribir el archivo %1: %2.")
                         .arg(ruta, QString::fromLocal8Bit(std::strerror(err)));
        return false;
    };
    const QByteArray destino = QFile::encodeName(ruta);
    // mkstemp creates the file new (O_EXCL, never through a link) and owner-only.
    QByteArray plantilla = destino + ".XXXXXX";
    const int fd = ::mkostemp(plantilla.data(), O_CLOEXEC);
    if (fd < 0) return falla(errno);
    qint64 hecho = 0;
    while (hecho < contenido.size()) {
        const ssize_t n = ::write(fd, contenido.constData() + hecho, size_t(contenido.size() - hecho));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        hecho += n;
    }
    int err = errno;
    bool ok = hecho == contenido.size() && ::fsync(fd) == 0;
    if (!ok && hecho == contenido.size()) err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // rename replaces whatever stands at the name (a link included) without following it.
    if (ok && ::rename(plantilla.constData(), destino.constData()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(plantilla.constData());
        return falla(err ? err : EIO);
    }
    return true;
}

bool LiberaNombre(const QString& ruta, QString* error) {
    const QByteArray nativo = QFile::encodeName(ruta);
    struct stat st {};
    if (::lstat(nativo.constData(), &st) != 0 && errno == ENOENT) return true;
    int err = 0;
    if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (::unlink(nativo.constData()) != 0 && errno != ENOENT)
        err = errno;
    if (!err && ::lstat(nativo.constData(), &st) == 0) err = EEXIST;  // something came back
    if (!err) return true;
    if (error)
        *error = QStringLiteral("No se pudo quitar %1: %2.").arg(ruta, QString::fromLocal8Bit(std::strerror(err)));
    return false;
}

bool CarpetaPropia(const QString& carpeta) {
    struct stat st {};
    if (carpeta.isEmpty() || ::lstat(NombreSinBarraFinal(carpeta).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0022) == 0;
}

QString RutaDeConfianza(const QString& ruta) {
    const QString real = ruta.isEmpty() ? QString() : QFileInfo(ruta).canonicalFilePath();
    if (real.isEmpty()) return {};
    const uid_t yo = ::geteuid();
    const gid_t miGrupo = ::getegid();
    QString actual = real;
    for (bool archivo = true;; archivo = false) {
        struct stat st {};
        if (::lstat(QFile::encodeName(actual).constData(), &st) != 0) return {};
        if (archivo ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)) return {};
        if (st.st_uid != yo && st.st_uid != 0) return {};
        const bool fija = !archivo && (st.st_mode & S_ISVTX);  // others cannot replace what is ours
        if ((st.st_mode & S_IWOTH) && !fija) return {};
        if ((st.st_mode & S_IWGRP) && st.st_gid != miGrupo && !fija) return {};
        if (actual == QLatin1String("/")) return real;
        const qsizetype barra = actual.lastIndexOf(u'/');
        actual = barra <= 0 ? QStringLiteral("/") : actual.left(barra);
    }
}

QString CarpetaDatosUsuario(QString* error) {
    QString c = gDatos;
    if (c.isEmpty()) c = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (c.isEmpty()) c = QDir::homePath() + QStringLiteral("/.local/share/certificado");
    QString motivo;
    if (CreaCarpetaPrivada(c, &motivo)) return c;
    qWarning("%s", qPrintable(motivo));
    if (error) *error = motivo;
    return {};
}

QString CarpetaPrograma(QString* error) {
    if (!gPrograma.isEmpty()) return gPrograma;
    static const QString calculada = [] {
        const QString exe = QCoreApplication::applicationDirPath();
        const QFileInfo fi(exe);
        if (!exe.isEmpty() && fi.isDir() && fi.isWritable()) return exe;
        // A refused data folder leaves at least the private temporary one.
        const QString datos = CarpetaDatosUsuario();
        return datos.isEmpty() ? CarpetaTemporalPrivada() : datos;
    }();
    if (calculada.isEmpty() && error) CarpetaTemporalPrivada(error);
    return calculada;
}

QString CarpetaTemporalPrivada(QString* error) {
    if (!gTemporal.isEmpty()) {
        QDir().mkpath(gTemporal);
        return gTemporal;
    }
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
    if (error) *error = motivoSistema + QStringLiteral("\r\n") + motivoDatos;
    return {};
}

QString NombreEjecutable() {
    QString n = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (n.isEmpty()) n = QCoreApplication::applicationName();
    return n;
}

void FijaCarpetaPrograma(const QString& c) { gPrograma = c; }
void FijaCarpetaDatosUsuario(const QString& c) { gDatos = c; }
void FijaCarpetaTemporal(const QString& c) { gTemporal = c; }

}  // namespace plataforma
