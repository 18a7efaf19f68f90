// A file that takes a name's place only once whole: what stays behind when its folder moves, and
// what reaches the disk, in which order.
#include "platform/proceso.h"
#include "platform/rutas.h"
#include "tests/support/apoyo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdarg>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace plataforma;

namespace {
// The flushes ('f' a file, 'd' a folder, with its inode) and renames ('r') of this program, in
// order, while a test listens.
struct Paso {
    char que;
    ino_t nodo;
};
std::vector<Paso>* gPasos = nullptr;
}  // namespace

// Every fsync and renameat of this program passes here and on to the system.
extern "C" int fsync(int fd) {
    if (gPasos) {
        struct stat st {};
        if (::fstat(fd, &st) == 0) gPasos->push_back({S_ISDIR(st.st_mode) ? 'd' : 'f', st.st_ino});
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int renameat(int carpetaDe, const char* de, int carpetaA, const char* a) noexcept {
    const int r = static_cast<int>(::syscall(SYS_renameat2, carpetaDe, de, carpetaA, a, 0));
    if (r == 0 && gPasos) gPasos->push_back({'r', 0});
    return r;
}

namespace {
// The exclusive creations of this program (the name and the mode the file had at once), while
// a test listens; `gPlanta` runs before the first of them reaches the system.
struct Creacion {
    QByteArray nombre;
    int modo;
};
std::vector<Creacion>* gCreaciones = nullptr;
std::function<void(int carpeta, const char* nombre)> gPlanta;
}  // namespace

extern "C" int openat(int carpeta, const char* nombre, int banderas, ...) {
    mode_t modo = 0;
    if (banderas & (O_CREAT | O_TMPFILE)) {
        va_list va;
        va_start(va, banderas);
        modo = va_arg(va, mode_t);
        va_end(va);
    }
    const bool exclusiva = gCreaciones && (banderas & O_CREAT) && (banderas & O_EXCL);
    if (exclusiva && gCreaciones->empty() && gPlanta) gPlanta(carpeta, nombre);
    const int fd = static_cast<int>(::syscall(SYS_openat, carpeta, nombre, banderas, modo));
    if (exclusiva) {
        const int err = errno;
        struct stat st {};
        gCreaciones->push_back({nombre, fd >= 0 && ::fstat(fd, &st) == 0 ? int(st.st_mode & 07777) : -1});
        errno = err;
    }
    return fd;
}

namespace {
ino_t Nodo(const QString& ruta) {
    struct stat st {};
    return ::lstat(QFile::encodeName(ruta).constData(), &st) == 0 ? st.st_ino : 0;
}
}  // namespace

// The new file is flushed before the rename and its folder after it: until the folder is on
// disk, a crash may bring back the old file after the caller was told the new one took its
// place (and a module may be replaced while its backup is lost).
TEST(ArchivoNuevo, CarpetaAlDiscoTrasRenombrar) {
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("carpeta"));
    const QString nombre = carpeta + QStringLiteral("/archivo");
    const struct {
        const char* nombre;
        std::function<bool(QString*)> escribe;
    } casos[] = {
        {"por ruta", [&](QString* e) { return EscribeArchivoPrivado(nombre, "nuevo", e); }},
        {"en carpeta abierta",
         [&](QString* e) {
             const int fd = AbreCarpetaDeConfianza(carpeta, e);
             if (fd < 0) return false;
             ArchivoNuevo a;
             const bool ok =
                 a.abre(nombre, ArchivoNuevo::kModoDelAnterior, e, fd) && a.escribe("nuevo", 5, e) && a.confirma(e);
             ::close(fd);
             return ok;
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(QDir().mkpath(carpeta));
        ASSERT_TRUE(pruebas::EscribeBytes(nombre, "viejo"));
        std::vector<Paso> pasos;
        gPasos = &pasos;
        QString error;
        const bool ok = c.escribe(&error);
        gPasos = nullptr;
        ASSERT_TRUE(ok) << error.toStdString();
        ASSERT_EQ(pruebas::LeeBytes(nombre), QByteArray("nuevo"));
        const ino_t archivo = Nodo(nombre), suCarpeta = Nodo(carpeta);
        qsizetype datos = -1, renombre = -1, carpetaAlDisco = -1;
        for (qsizetype i = 0; i < qsizetype(pasos.size()); ++i) {
            if (pasos[i].que == 'f' && pasos[i].nodo == archivo) datos = i;
            if (pasos[i].que == 'r') renombre = i;
            if (pasos[i].que == 'd' && pasos[i].nodo == suCarpeta) carpetaAlDisco = i;
        }
        EXPECT_GE(datos, 0);
        EXPECT_GT(renombre, datos);
        EXPECT_GT(carpetaAlDisco, renombre);
        QDir(carpeta).removeRecursively();
    }
}

// The folder is moved (and another put at its name) while the file is written: the new file is
// renamed or removed in the folder it was made in, never left there half done.
TEST(ArchivoNuevo, CarpetaMovidaEntretantoNoDejaNadaAMedias) {
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("a")), movida = dir.filePath(QStringLiteral("b"));
    const struct {
        const char* nombre;
        bool confirma;
    } casos[] = {{"confirmado", true}, {"descartado", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        QDir(carpeta).removeRecursively();
        QDir(movida).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(carpeta));
        ASSERT_TRUE(pruebas::EscribeBytes(carpeta + QStringLiteral("/x"), "viejo"));
        {
            ArchivoNuevo a;
            QString error;
            ASSERT_TRUE(a.abre(carpeta + QStringLiteral("/x"), 0600, &error)) << error.toStdString();
            ASSERT_TRUE(a.escribe("nuevo", 5, &error)) << error.toStdString();
            ASSERT_TRUE(QDir().rename(carpeta, movida));
            ASSERT_TRUE(QDir().mkpath(carpeta));
            if (c.confirma) {
                EXPECT_TRUE(a.confirma(&error)) << error.toStdString();
            } else {
                a.descarta();
            }
        }
        EXPECT_EQ(QDir(movida).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList("x"));
        EXPECT_EQ(pruebas::LeeBytes(movida + QStringLiteral("/x")), QByteArray(c.confirma ? "nuevo" : "viejo"));
        EXPECT_TRUE(QDir(carpeta).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
}

// A shared folder one may write in but not list (a drop box): written in all the same. Root
// reads every folder, so as root the test runs itself again as another user.
TEST(ArchivoNuevo, CarpetaQueNoSePuedeLeer) {
    if (::geteuid() == 0) {
        const ResultadoProceso r =
            EjecutaYEspera(QStringLiteral("setpriv"),
                           {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                            QStringLiteral("--gtest_filter=ArchivoNuevo.CarpetaQueNoSePuedeLeer")},
                           {QDir::tempPath(), {}, 60000});
        EXPECT_TRUE(r.exito()) << r.salida.toStdString();
        EXPECT_TRUE(r.salida.contains("[  PASSED  ] 1 test")) << r.salida.toStdString();
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString carpeta = dir.filePath(QStringLiteral("buzon"));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    ASSERT_EQ(::chmod(QFile::encodeName(carpeta).constData(), 0300), 0);
    QString error;
    EXPECT_TRUE(EscribeArchivoPrivado(carpeta + QStringLiteral("/archivo"), "nuevo", &error)) << error.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(carpeta).constData(), 0700), 0);
    EXPECT_EQ(QDir(carpeta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList("archivo"));
    EXPECT_EQ(pruebas::LeeBytes(carpeta + QStringLiteral("/archivo")), QByteArray("nuevo"));
}

// The file is made beside the name under a random name, exclusively: what someone planted at
// that name (a file, a hard link to another file) is left as it was, never written through,
// and another name is tried. The file is owner-only from its first moment, whatever the umask;
// its mode comes once it is whole.
TEST(ArchivoNuevo, ArchivoDeTrabajoExclusivoYPrivado) {
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("compartida"));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const QString nombre = carpeta + QStringLiteral("/modulo");
    const QString otro = dir.filePath(QStringLiteral("otro"));
    const mode_t mascara = ::umask(0);
    pruebas::Restaura umask([mascara] { ::umask(mascara); });
    const struct {
        const char* nombre;
        std::function<void(int, const char*)> planta;  // at the first work name, holding "ajeno"
    } casos[] = {
        {"nada plantado", {}},
        {"archivo plantado",
         [](int c, const char* n) {
             const int fd = static_cast<int>(::syscall(SYS_openat, c, n, O_WRONLY | O_CREAT | O_EXCL, 0666));
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::write(fd, "ajeno", 5), 5);
             ::close(fd);
         }},
        {"enlace duro a otro archivo",
         [&](int c, const char* n) { ASSERT_EQ(::linkat(AT_FDCWD, QFile::encodeName(otro).constData(), c, n, 0), 0); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        QDir(carpeta).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(carpeta));
        ASSERT_TRUE(pruebas::EscribeBytes(otro, "ajeno"));
        std::vector<Creacion> creaciones;
        gCreaciones = &creaciones;
        gPlanta = c.planta;
        ArchivoNuevo a;
        QString error;
        const bool abierto = a.abre(nombre, ArchivoNuevo::kModoDelAnterior, &error);
        gCreaciones = nullptr;
        gPlanta = nullptr;
        ASSERT_TRUE(abierto) << error.toStdString();
        ASSERT_EQ(creaciones.size(), c.planta ? 2u : 1u);
        const Creacion& hecha = creaciones.back();
        EXPECT_EQ(hecha.modo, 0600);
        ASSERT_TRUE(a.escribe("nuevo", 5, &error)) << error.toStdString();
        EXPECT_EQ(pruebas::ModoDe(carpeta + u'/' + QFile::decodeName(hecha.nombre)), 0600);
        ASSERT_TRUE(a.confirma(&error)) << error.toStdString();
        EXPECT_EQ(pruebas::LeeBytes(nombre), QByteArray("nuevo"));
        EXPECT_EQ(pruebas::ModoDe(nombre), 0644);  // the umask's, writable by its owner only
        EXPECT_EQ(pruebas::LeeBytes(otro), QByteArray("ajeno"));
        QStringList quedan = QDir(carpeta).entryList(QDir::Files | QDir::Hidden);
        if (c.planta) {
            const QString plantado = QFile::decodeName(creaciones.front().nombre);
            EXPECT_NE(creaciones.front().nombre, hecha.nombre);
            EXPECT_EQ(pruebas::LeeBytes(carpeta + u'/' + plantado), QByteArray("ajeno"));
            EXPECT_TRUE(quedan.removeOne(plantado));
        }
        EXPECT_EQ(quedan, QStringList(QStringLiteral("modulo")));
    }
}

// Whose file stood at the name decides the new file's bits and whether it may be replaced at
// all. Root is every owner at once, so as root the test runs itself again as another user.
TEST(ArchivoNuevo, ReglasDeReemplazoSinSerRoot) {
    if (::geteuid() == 0) {
        const ResultadoProceso r =
            EjecutaYEspera(QStringLiteral("setpriv"),
                           {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                            QStringLiteral("--gtest_filter=ArchivoNuevo.ReglasDeReemplazoSinSerRoot")},
                           {QDir::tempPath(), {}, 60000});
        EXPECT_TRUE(r.exito()) << r.salida.toStdString();
        EXPECT_TRUE(r.salida.contains("[  PASSED  ] 1 test")) << r.salida.toStdString();
        return;
    }
    const mode_t mascara = ::umask(0);
    pruebas::Restaura umask([mascara] { ::umask(mascara); });
    const uid_t otro = ::geteuid() + 1;
    const struct {
        const char* nombre;
        uid_t dueno;
        mode_t modo;
        int esperado;
    } modos[] = {
        {"propio", ::geteuid(), S_IFREG | 04775, 0775},
        {"de root", 0, S_IFREG | 0755, 0755},
        {"de otro usuario", otro, S_IFREG | 0755, 0644},
        {"enlace propio", ::geteuid(), S_IFLNK | 0777, 0644},
    };
    for (const auto& c : modos) {
        SCOPED_TRACE(c.nombre);
        struct stat st {};
        st.st_uid = c.dueno;
        st.st_mode = c.modo;
        EXPECT_EQ(ModoDeReemplazo(&st), c.esperado);
    }

    // In a shared folder of this user's, with the sticky bit, another user's name may be
    // replaced; in root's, it may not.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    struct stat ajeno {};
    ajeno.st_uid = otro;
    ajeno.st_mode = S_IFREG | 0644;
    EXPECT_TRUE(PuedeReemplazarArchivo(dir.filePath(QStringLiteral("modulo")), ajeno));
    struct stat tmp {};
    ASSERT_EQ(::stat("/tmp", &tmp), 0);
    if (tmp.st_uid == 0 && (tmp.st_mode & S_ISVTX)) {
        EXPECT_FALSE(PuedeReemplazarArchivo(QStringLiteral("/tmp/modulo"), ajeno));
    }
}
