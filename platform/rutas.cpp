#include "platform/rutas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

namespace {
QString gPrograma, gDatos, gTemporal;
}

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
                if (e.compare(p, Qt::CaseInsensitive) == 0) { encontrado = e; break; }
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
    QDir::Filters f = QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | (soloCarpetas ? QDir::Dirs : (QDir::Dirs | QDir::Files));
    return d.entryList(f, QDir::Name | QDir::IgnoreCase);
}

QString Entorno(const QString& nombre) {
    for (const QString& n : {nombre, nombre.toUpper(), nombre.toLower()}) {
        const QByteArray clave = n.toLocal8Bit();
        if (qEnvironmentVariableIsSet(clave.constData())) return qEnvironmentVariable(clave.constData());
    }
    return {};
}

bool CreaCarpetaPrivada(const QString& carpeta) {
    QFileInfo fi(carpeta);
    if (fi.isSymLink()) return false;
    if (fi.isDir()) return true;
    if (fi.exists()) return false;
    if (!QDir().mkpath(carpeta)) return false;
    return ::chmod(QFile::encodeName(carpeta).constData(), 0700) == 0;
}

bool CarpetaPropia(const QString& carpeta) {
    struct stat st {};
    if (carpeta.isEmpty() || ::lstat(QFile::encodeName(carpeta).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0022) == 0;
}

QString CarpetaDatosUsuario() {
    QString c = gDatos;
    if (c.isEmpty()) c = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (c.isEmpty()) c = QDir::homePath() + QStringLiteral("/.local/share/certificado");
    CreaCarpetaPrivada(c);
    return c;
}

QString CarpetaPrograma() {
    if (!gPrograma.isEmpty()) return gPrograma;
    static const QString calculada = [] {
        const QString exe = QCoreApplication::applicationDirPath();
        const QFileInfo fi(exe);
        if (!exe.isEmpty() && fi.isDir() && fi.isWritable()) return exe;
        return CarpetaDatosUsuario();
    }();
    return calculada;
}

QString CarpetaTemporalPrivada() {
    if (!gTemporal.isEmpty()) {
        QDir().mkpath(gTemporal);
        return gTemporal;
    }
    const QString nombre = (QCoreApplication::applicationName().isEmpty() ? QStringLiteral("certificado")
                                                                           : QCoreApplication::applicationName())
                           + u'-' + QString::number(::getuid());
    const QString c = Ruta(QDir::tempPath(), nombre);
    const QByteArray nativo = QFile::encodeName(c);
    struct stat st {};
    if (::lstat(nativo.constData(), &st) != 0) {
        if (::mkdir(nativo.constData(), 0700) != 0 && ::lstat(nativo.constData(), &st) != 0) return {};
        if (::lstat(nativo.constData(), &st) != 0) return {};
    }
    // Only a real folder of ours that nobody else can write.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    if ((st.st_mode & 0077) != 0 && ::chmod(nativo.constData(), 0700) != 0) return {};
    return c;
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
