// Column widths: the letters rule, the window arithmetic and the width file.
#include "lookup/anchos_consulta.h"
#include "tests/support/apoyo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <map>
#include <sys/resource.h>

using namespace consultas;

TEST(AnchosConsulta, LetrasPorColumna) {
    const struct {
        int tipo, tamano;
        bool articulos;
        const char* def;
        int letras;
    } casos[] = {{6, 8, false, "", 12},        {131, 19, false, "@10", 22}, {200, 40, false, "", 40},
                 {200, 255, false, "@10", 70}, {200, 255, true, "@10", 60}, {3, 4, false, "", 4},
                 {201, 0, false, "", 60},      {200, -1, false, "@10", 70}};
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.tipo << " " << c.tamano << " " << c.def);
        EXPECT_EQ(LetrasColumna(c.tipo, c.tamano, c.articulos, c.def), c.letras);
    }
}

TEST(AnchosConsulta, Ventana) {
    AnchosVentana a = CalculaAnchos({1440, 2880.5}, 12000);
    EXPECT_DOUBLE_EQ(a.total, 4320.5);
    EXPECT_DOUBLE_EQ(a.lista, 4680.5);
    EXPECT_DOUBLE_EQ(a.franja, 4680);  // 4320.5 rounds to the even 4320
    EXPECT_EQ(a.barraMaximo, 3096);    // (4680 + 480) * 0.6
    EXPECT_DOUBLE_EQ(a.ventana, 4960.5);
    a = CalculaAnchos({11640}, 12000);  // the list + 360 reaches the screen
    EXPECT_DOUBLE_EQ(a.ventana, 11520);
    a = CalculaAnchos({11280}, 12000);  // exactly the screen: already the screen's width
    EXPECT_DOUBLE_EQ(a.ventana, 11520);
    a = CalculaAnchos({11279}, 12000);
    EXPECT_DOUBLE_EQ(a.ventana, 11919);
    a = CalculaAnchos({40000}, 12000);
    EXPECT_EQ(a.barraMaximo, 32700);
    EXPECT_DOUBLE_EQ(AnchoSelector(12, 12000), 1440);
    EXPECT_DOUBLE_EQ(AnchoSelector(300, 12000), 12000);
}

namespace {

std::map<int, double> Carga(const QString& carpeta, QString& tabla, int columnas) {
    std::map<int, double> r;
    CargarAnchos(carpeta, tabla, columnas, [&](int i, double w) { r[i] = w; });
    return r;
}

}  // namespace

TEST(AnchosConsulta, ArchivoDeAnchos) {
    QTemporaryDir dir;
    const QString qvl = dir.filePath("CONSULTASLEN.QVL");
    QString tabla = "Stk_ma_articulos";
    EXPECT_TRUE(Carga(dir.path(), tabla, 2).empty());
    EXPECT_EQ(tabla, "Stk_ma_articulos");  // no file, no mapping

    // First save: exact bytes, no work file left.
    ASSERT_TRUE(GrabarAnchos(dir.path(), "T", {1440, 2880}));
    EXPECT_EQ(pruebas::LeeBytes(qvl), QByteArray("\"T\",\"1440|2880|\"\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"CONSULTASLEN.QVL"});

    // A, B, C and A saved again: B, C, A with A's new case and widths.
    ASSERT_TRUE(pruebas::EscribeBytes(qvl, "\"A\",\"1|2|\"\r\n\"B\",\"3|\"\r\n\n\"C\",\"4|\"\r\nroto\r\n"));
    ASSERT_TRUE(GrabarAnchos(dir.path(), "a", {10.4, 20.6}));
    EXPECT_EQ(pruebas::LeeBytes(qvl), QByteArray("\"B\",\"3|\"\r\n\"C\",\"4|\"\r\n\"a\",\"10|21|\"\r\n"));

    struct {
        const char* nombre;
        QByteArray archivo;
        QString tabla;
        int columnas;
        std::map<int, double> esperado;
    } casos[] = {
        {"el ultimo gana", "\"T\",\"1|2|\"\r\n\"t\",\"3|4|\"\r\n", "T", 2, {{0, 3}, {1, 4}}},
        {"corto corta la lectura", "\"T\",\"1|2|\"\r\n\"T\",\"5|\"\r\n\"T\",\"7|8|\"\r\n", "T", 2, {{0, 5}, {1, 2}}},
        {"anchos de sobra", "\"T\",\"1|2|3|\"\n", "T", 2, {{0, 1}, {1, 2}}},
        {"coma y punto decimal", "\"T\",\"1440,5|1440.5|\"\r\n", "T", 2, {{0, 1440.5}, {1, 1440.5}}},
        {"negativo corta", "\"T\",\"10|-5|7|\"\r\n", "T", 3, {{0, 10}}},
        {"enorme se acota al maximo de Qt", "\"T\",\"900000000|\"\r\n", "T", 1, {{0, 16777215}}},
        {"negativo chico corta", "\"T\",\"10|-0,5|7|\"\r\n", "T", 3, {{0, 10}}},
        {"linea dañada corta", "\"T\",\"1|\"\r\n\"sin cierre\r\n\"T\",\"9|\"\r\n", "T", 1, {{0, 1}}},
        {"sin comillas", "T , 6|\r\n", "T", 1, {{0, 6}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(pruebas::EscribeBytes(qvl, c.archivo));
        QString t = c.tabla;
        EXPECT_EQ(Carga(dir.path(), t, c.columnas), c.esperado);
    }
    tabla = "stk_MA_articulos";
    ASSERT_TRUE(pruebas::EscribeBytes(qvl, "\"VT_MA_ARTICULOS\",\"99|\"\r\n"));
    EXPECT_EQ(Carga(dir.path(), tabla, 1), (std::map<int, double>{{0, 99}}));
    EXPECT_EQ(tabla, "VT_MA_ARTICULOS");

    // A name with a quote is never written; a folder that cannot be written keeps the old file.
    EXPECT_FALSE(GrabarAnchos(dir.path(), "a\"b", {1}));
    const QByteArray antes = pruebas::LeeBytes(qvl);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    QString error;
    const bool escrito = GrabarAnchos(dir.path(), "Z", {1}, &error);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (geteuid() != 0) {
        EXPECT_FALSE(escrito);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(pruebas::LeeBytes(qvl), antes);
    }
}

// A save that fails half-way through writing (the file size limit stands for a full disk) keeps
// the old file byte for byte and leaves no work file beside it.
TEST(AnchosConsulta, GrabacionCortadaDejaElArchivoViejo) {
    // A file smaller than Qt's write buffer and one larger: both ways of writing.
    for (const int tablas : {200, 3000}) {
        SCOPED_TRACE(tablas);
        QTemporaryDir dir;
        const QString qvl = dir.filePath("CONSULTASLEN.QVL");
        QByteArray viejo;
        for (int i = 0; i < tablas; ++i)
            viejo += QStringLiteral("\"TABLA_%1\",\"1440|2880|720|\"\r\n").arg(i).toLatin1();
        ASSERT_TRUE(pruebas::EscribeBytes(qvl, viejo));
        rlimit limite{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limite), 0);
        bool escrito = true;
        QString error;
        {
            const auto senal = std::signal(SIGXFSZ, SIG_IGN);
            const rlimit antes = limite;
            pruebas::Restaura restaura([&] {
                setrlimit(RLIMIT_FSIZE, &antes);
                std::signal(SIGXFSZ, senal);
            });
            limite.rlim_cur = rlim_t(viejo.size() / 2);
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
            escrito = GrabarAnchos(dir.path(), "NUEVA", {1440, 2880}, &error);
        }
        EXPECT_FALSE(escrito);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(pruebas::LeeBytes(qvl), viejo);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"CONSULTASLEN.QVL"});
    }
}

TEST(AnchosConsulta, ArchivoAlAzarNoRompe) {
    QTemporaryDir dir;
    quint32 semilla = 777;
    for (int vuelta = 0; vuelta < 30; ++vuelta) {
        QByteArray b;
        const int largo = (vuelta * 331) % 3000;
        for (int i = 0; i < largo; ++i) {
            semilla = semilla * 1103515245u + 12345u;
            const char c = char(semilla >> 24);
            // Mostly the file's own characters, so records are really parsed.
            static const char alfabeto[] = "\"T,|\r\n19.";
            b.append((c & 7) ? alfabeto[(c & 0x7F) % 10] : c);
        }
        ASSERT_TRUE(pruebas::EscribeBytes(dir.filePath("CONSULTASLEN.QVL"), b));
        QString t = "T";
        int aplicadas = 0;
        CargarAnchos(dir.path(), t, 3, [&](int i, double w) {
            EXPECT_TRUE(i >= 0 && i < 3);
            EXPECT_GE(w, 0);
            ++aplicadas;
        });
        ASSERT_TRUE(GrabarAnchos(dir.path(), "T", {1, 2, 3}));
        QString t2 = "T";
        std::map<int, double> r;
        CargarAnchos(dir.path(), t2, 3, [&](int i, double w) { r[i] = w; });
        EXPECT_EQ(r, (std::map<int, double>{{0, 1}, {1, 2}, {2, 3}}));
    }
}

// A width file that is a link, a device or too large to be one is neither read nor replaced:
// the other tables' widths and the file the link names stay as they are.
TEST(AnchosConsulta, ArchivoAjenoNiSeLeeNiSeReemplaza) {
    QTemporaryDir dir, otra;
    const QString qvl = dir.filePath("CONSULTASLEN.QVL");
    const QString ajeno = otra.filePath("ajeno.txt");
    ASSERT_TRUE(pruebas::EscribeBytes(ajeno, "\"T\",\"5|\"\r\nno tocar\r\n"));
    QByteArray grande = "\"T\",\"7|\"\r\n";
    grande.append(4 * 1024 * 1024, ' ');
    struct Caso {
        const char* nombre;
        std::function<bool()> prepara;
        QByteArray despues;  // the width file's bytes after the failed save ("" for a link)
    } casos[] = {
        {"enlace a otro archivo", [&] { return QFile::link(ajeno, qvl); }, {}},
        {"enlace a un dispositivo", [&] { return QFile::link("/dev/zero", qvl); }, {}},
        {"demasiado grande", [&] { return pruebas::EscribeBytes(qvl, grande); }, grande},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        QFile::remove(qvl);
        ASSERT_TRUE(c.prepara());
        QString t = "T";
        EXPECT_TRUE(Carga(dir.path(), t, 1).empty() || QFileInfo(qvl).isSymLink());
        QString error;
        EXPECT_FALSE(GrabarAnchos(dir.path(), "U", {1}, &error));
        EXPECT_FALSE(error.isEmpty());
        if (!c.despues.isEmpty()) {
            EXPECT_EQ(pruebas::LeeBytes(qvl), c.despues);
        }
        EXPECT_EQ(pruebas::LeeBytes(ajeno), QByteArray("\"T\",\"5|\"\r\nno tocar\r\n"));
    }
}
