#include "platform/texto.h"

#include "platform/rutas.h"

#include <QByteArrayView>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

QString DesdeCp1252(const QByteArray& bytes) {
    QStringDecoder dec("windows-1252");
    if (!dec.isValid()) return QString::fromLatin1(bytes);
    return dec.decode(bytes);
}

QByteArray ACp1252(const QString& texto) {
    // The codec writes its own substitute (0x1A) for what the code page lacks; map each
    // character through the code page's own table instead so those become "?".
    static const QHash<char32_t, char> tabla = [] {
        QHash<char32_t, char> t;
        for (int b = 255; b >= 0; --b) {
            const QString c = DesdeCp1252(QByteArray(1, char(b)));
            if (c.size() == 1 && c[0] != QChar::ReplacementCharacter) t.insert(c[0].unicode(), char(b));
        }
        return t;
    }();
    QByteArray r;
    r.reserve(texto.size());
    for (const char32_t c : texto.toUcs4()) r += tabla.value(c, '?');
    return r;
}

QString DecodificaBytes(const QByteArray& bytes) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (!utf8.hasError()) return s;
    return DesdeCp1252(bytes);
}

QStringList DivideLineas(const QString& texto) {
    // Each line cut out whole, not built a character at a time; an empty line is a null string.
    QStringList lineas;
    const QChar* p = texto.constData();
    const qsizetype n = texto.size();
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = p[i];
        if (c == u'\r' || c == u'\n') {
            lineas << (i > inicio ? texto.mid(inicio, i - inicio) : QString());
            if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n') ++i;
            inicio = i + 1;
        }
    }
    if (inicio < n) lineas << texto.mid(inicio);
    return lineas;
}

bool LeeArchivoTexto(const QString& ruta, QString* texto) {
    QFile f(ResuelveRuta(ruta));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray b = f.readAll();
    if (f.error() != QFileDevice::NoError) return false;
    *texto = DecodificaBytes(b);
    return true;
}

bool LeeLineas(const QString& ruta, QStringList* lineas) {
    QString t;
    if (!LeeArchivoTexto(ruta, &t)) return false;
    *lineas = DivideLineas(t);
    return true;
}

QString MotivoDelSistema(int numeroError) {
    switch (numeroError) {
    case EACCES: return QStringLiteral("Permiso denegado");
    case EPERM: return QStringLiteral("Operación no permitida");
    case ENOENT: return QStringLiteral("No existe el archivo o el directorio");
    case ENOTDIR: return QStringLiteral("No es un directorio");
    case EISDIR: return QStringLiteral("Es un directorio");
    case ELOOP: return QStringLiteral("Demasiados niveles de enlaces simbólicos");
    case ENAMETOOLONG: return QStringLiteral("Nombre de archivo demasiado largo");
    case EIO: return QStringLiteral("Error de entrada/salida");
    case ENXIO: return QStringLiteral("No existe el dispositivo o la dirección");
    case EMFILE: return QStringLiteral("Demasiados archivos abiertos");
    case ENFILE: return QStringLiteral("Demasiados archivos abiertos en el sistema");
    case ENOMEM: return QStringLiteral("No hay memoria suficiente");
    case ENOSPC: return QStringLiteral("No queda espacio en el dispositivo");
    case EROFS: return QStringLiteral("Sistema de archivos de sólo lectura");
    case ETXTBSY: return QStringLiteral("Archivo de texto ocupado");
    case EOVERFLOW: return QStringLiteral("Valor demasiado grande para el tipo de datos definido");
    case EEXIST: return QStringLiteral("El archivo ya existe");
    case EFBIG: return QStringLiteral("Archivo demasiado grande");
    case EDQUOT: return QStringLiteral("Se ha excedido la cuota de disco");
    case EBUSY: return QStringLiteral("Dispositivo o recurso ocupado");
    case EXDEV: return QStringLiteral("Enlace entre dispositivos no válido");
    case EINVAL: return QStringLiteral("Argumento no válido");
    case EBADF: return QStringLiteral("Descriptor de archivo erróneo");
    default: break;
    }
    return QString::fromLocal8Bit(std::strerror(numeroError));
}

namespace {
// Opens a regular file for reading; -1 with the reason otherwise. Non-blocking, so that a pipe
// at the name answers at once instead of stalling the reader.
int AbreArchivoComun(const QString& ruta, struct stat* st, QString* error) {
    const int fd = ::open(QFile::encodeName(ResuelveRuta(ruta)).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = MotivoDelSistema(errno);
        return -1;
    }
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        if (error) *error = QStringLiteral("no es un archivo común");
        return -1;
    }
    return fd;
}
}  // namespace

bool LeePrimerasLineas(const QString& ruta, int cuantas, QStringList* lineas) {
    constexpr qsizetype kTope = 1 << 20;
    struct stat st {};
    const int fd = AbreArchivoComun(ruta, &st, nullptr);
    if (fd < 0) return false;
    QByteArray b;
    qsizetype corte = -1;  // just past the last line end wanted
    int fines = 0;
    char bloque[16384];
    while (corte < 0 && b.size() < kTope) {
        const ssize_t n = ::read(fd, bloque, sizeof bloque);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        const qsizetype desde = b.size();
        b.append(bloque, n);
        for (qsizetype i = desde; i < b.size() && corte < 0; ++i) {
            // CR LF is one line end, even split between two reads.
            const bool fin = b[i] == '\r' || (b[i] == '\n' && (i == 0 || b[i - 1] != '\r'));
            if (fin && ++fines >= cuantas) corte = i + 1;
        }
    }
    ::close(fd);
    b.truncate(corte >= 0 ? corte : std::min(b.size(), kTope));
    *lineas = DivideLineas(DecodificaBytes(b)).mid(0, cuantas);
    return true;
}

bool LeeBytesAcotado(const QString& ruta, qint64 maximo, QByteArray* bytes, QString* error) {
    const auto falla = [&](const QString& motivo) {
        if (error) *error = motivo;
        return false;
    };
    struct stat st {};
    QString motivo;
    const int fd = AbreArchivoComun(ruta, &st, &motivo);
    if (fd < 0) return falla(motivo);
    const auto demasiado = [&] { return falla(QStringLiteral("tiene más de %1 bytes").arg(maximo)); };
    if (st.st_size > maximo) {
        ::close(fd);
        return demasiado();
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return falla(f.errorString());
    }
    // The size may change while it is read: the limit holds for what is actually read. Room for
    // the size found is taken at once, so a large file is not copied again as it grows.
    QByteArray b;
    b.reserve(static_cast<qsizetype>(st.st_size) + 1);
    char parte[64 * 1024];
    for (;;) {
        const qint64 n = f.read(parte, sizeof parte);
        if (n < 0 || f.error() != QFileDevice::NoError) return falla(f.errorString());
        if (n == 0) break;
        if (b.size() + n > maximo) return demasiado();
        b.append(parte, n);
    }
    *bytes = std::move(b);
    return true;
}

bool LeeArchivoTextoAcotado(const QString& ruta, qint64 maximo, QString* texto, QString* error) {
    QByteArray b;
    if (!LeeBytesAcotado(ruta, maximo, &b, error)) return false;
    *texto = DecodificaBytes(b);
    return true;
}

bool RecorreLineas(const QByteArray& bytes, const std::function<bool(const QString&)>& linea) {
    // The encoding is judged on the whole text, as DecodificaBytes does; each line is then
    // decoded alone, so the text is never held decoded whole.
    const bool utf8 = QByteArrayView(bytes).isValidUtf8();
    // Only the text's first mark is dropped, as in the whole decoding.
    QStringDecoder deUtf8(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QStringDecoder deCp1252("windows-1252");
    const auto decodifica = [&](const char* p, qsizetype n) -> QString {
        if (n == 0) return QString();
        if (utf8) return deUtf8.decode(QByteArrayView(p, n));
        if (deCp1252.isValid()) return deCp1252.decode(QByteArrayView(p, n));
        return QString::fromLatin1(p, n);
    };
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype inicio = utf8 && n >= 3 && bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (qsizetype i = inicio; i < n; ++i) {
        const char c = p[i];
        if (c == '\r' || c == '\n') {
            if (!linea(decodifica(p + inicio, i - inicio))) return false;
            if (c == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
            inicio = i + 1;
        }
    }
    if (inicio < n && !linea(decodifica(p + inicio, n - inicio))) return false;
    return true;
}

bool LeeLineasAcotado(const QString& ruta, qint64 maximo, QStringList* lineas, QString* error) {
    QString t;
    if (!LeeArchivoTextoAcotado(ruta, maximo, &t, error)) return false;
    *lineas = DivideLineas(t);
    return true;
}

bool AbreParaAnadir(QFile& archivo, const QString& ruta, int permisos, QString* error) {
    const int fd = ::open(QFile::encodeName(ruta).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, permisos);
    if (fd < 0) {
        if (error) *error = MotivoDelSistema(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = QStringLiteral("no es un archivo común");
        return false;
    }
    if (archivo.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    if (error) *error = archivo.errorString();
    return false;
}

bool EscribeArchivoEntero(const QString& ruta, const QByteArray& contenido, QString* error) {
    QSaveFile f(RutaParaEscribir(ruta));
    // The write only fills Qt's buffer: a disk that fills up while the buffer is flushed fails in
    // flush(), which commit() does not notice, so it is flushed and checked first.
    if (!f.open(QIODevice::WriteOnly) || f.write(contenido) != contenido.size() || !f.flush() || !f.commit()) {
        if (error) *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace plataforma
