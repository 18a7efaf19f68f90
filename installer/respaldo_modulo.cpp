#include "installer/respaldo_modulo.h"

#include "platform/rutas.h"
#include "platform/texto.h"

#include <QFile>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace instalador {

namespace {
const QString kCarpetaRespaldo = QStringLiteral("BCK_ACTUALIZACIONES");
constexpr qint64 kBloque = 1024 * 1024;
// Per call to the kernel's copy: a large module in a few calls.
constexpr size_t kTramo = 64 * 1024 * 1024;

CopiaEnNucleo gCopiaEnNucleo;

// Closes a descriptor when the scope ends.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};
}  // namespace

void FijaCopiaEnNucleo(CopiaEnNucleo copia) { gCopiaEnNucleo = std::move(copia); }

Respaldo RespaldaModulo(const QString& carpetaHost, const QString& nombre, QString* rutaRespaldo, QString* error) {
    using plataforma::Ruta;
    const QString instalado = plataforma::ResuelveRuta(Ruta(carpetaHost, nombre));
    const QString carpeta = plataforma::ResuelveRuta(Ruta(carpetaHost, kCarpetaRespaldo));
    const QString respaldo = plataforma::RutaParaEscribir(Ruta(carpeta, nombre));
    if (rutaRespaldo) *rutaRespaldo = respaldo;
    const auto falla = [&](const QString& motivo) {
        if (error) *error = motivo;
        return Respaldo::Fallido;
    };
    const QByteArray nativo = QFile::encodeName(instalado);
    struct stat st {};
    if (::lstat(nativo.constData(), &st) != 0) {
        if (errno == ENOENT) return Respaldo::SinModulo;
        return falla(QStringLiteral("No se pudo leer %1: %2.").arg(instalado, plataforma::MotivoDelSistema(errno)));
    }
    // A link is not read (its target may be anyone's file) and the install replaces the link
    // itself; a folder there makes the install fail on its own.
    if (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode)) return Respaldo::SinModulo;

    // Non-blocking, so a pipe planted at the name cannot hold the wizard.
    Descriptor origen{::open(nativo.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (origen.fd < 0)
        return falla(QStringLiteral("No se pudo leer %1: %2.")
                         .arg(instalado, errno == ELOOP ? QStringLiteral("es un enlace simbólico")
                                                        : plataforma::MotivoDelSistema(errno)));
    if (::fstat(origen.fd, &st) != 0)
        return falla(QStringLiteral("No se pudo leer %1: %2.").arg(instalado, plataforma::MotivoDelSistema(errno)));
    if (!S_ISREG(st.st_mode))
        return falla(QStringLiteral("No se pudo leer %1: no es un archivo común.").arg(instalado));
    // Another user's file that came to the name after the wizard looked: in a shared folder
    // with the sticky bit it stays theirs, and its copy would replace the user's last backup.
    if (!plataforma::PuedeReemplazarArchivo(instalado, st))
        return falla(QStringLiteral("No se pudo leer %1: el nombre pertenece a otro usuario.").arg(instalado));

    QString motivo;
    Descriptor dir{plataforma::AbreCarpetaDeConfianza(carpeta, &motivo)};
    if (dir.fd < 0) return falla(motivo);
    plataforma::ArchivoNuevo copia;
    // The module's bits only when it is this user's or root's, never writable by others.
    if (!copia.abre(respaldo, plataforma::ModoDeReemplazo(&st), &motivo, dir.fd)) return falla(motivo);
    const std::unique_ptr<char[]> bloque(new char[kBloque]);
    // Copied inside the kernel, as cp does: the data never pass through this process. Where
    // that is refused (another file system, an old kernel), fails, or copies nothing before the
    // end (a file system that does not copy this way), read and write go on from where it
    // stopped: at the end they read nothing, and a real fault is named on the side that has it.
    for (;;) {
        const ssize_t n = gCopiaEnNucleo
                              ? gCopiaEnNucleo(origen.fd, copia.descriptor(), kTramo)
                              : ::copy_file_range(origen.fd, nullptr, copia.descriptor(), nullptr, kTramo, 0);
        if (n <= 0 && !(n < 0 && errno == EINTR)) break;
    }
    for (;;) {
        const ssize_t n = ::read(origen.fd, bloque.get(), kBloque);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            return falla(QStringLiteral("No se pudo leer %1: %2.").arg(instalado, plataforma::MotivoDelSistema(errno)));
        if (n == 0) break;
        if (!copia.escribe(bloque.get(), n, &motivo)) return falla(motivo);
    }
    if (!copia.confirma(&motivo)) return falla(motivo);
    return Respaldo::Hecho;
}

}  // namespace instalador
