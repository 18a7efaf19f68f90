#include "platform/texto.h"
#include "tests/support/apoyo.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace plataforma;

// A file saved by a Windows editor starts with a byte-order mark: it is no part of the first value.
TEST(Texto, MarcaDeOrdenDescartada) {
    struct Caso {
        QByteArray bytes;
        QStringList lineas;
    } casos[] = {
        {"\xEF\xBB\xBF"
         "20123456786\r\nC:\\certificado.crt\r\n",
         {"20123456786", "C:\\certificado.crt"}},
        {"\xEF\xBB\xBF"
         "PB_uno.jpg\nPB_dos.jpg",
         {"PB_uno.jpg", "PB_dos.jpg"}},
        {"\xEF\xBB\xBF", {}},
        // Only the first mark is the file's; one further in is text.
        {"a\xEF\xBB\xBF"
         "b",
         {QStringLiteral("a\uFEFFb")}},
    };
    QTemporaryDir d;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(DivideLineas(DecodificaBytes(c.bytes)), c.lineas);
        const QString f = d.path() + "/cfgelectronica.txt";
        ASSERT_TRUE(pruebas::EscribeBytes(f, c.bytes));
        QStringList leidas;
        ASSERT_TRUE(LeeLineas(f, &leidas));
        EXPECT_EQ(leidas, c.lineas);
    }
}

TEST(Texto, Cp1252SinEquivalenteEsInterrogacion) {
    struct Caso {
        QString texto;
        QByteArray bytes;
    } casos[] = {
        {QStringLiteral("Año €5 «ü»"),
         "A\xF1o \x80"
         "5 \xAB\xFC\xBB"},
        {QStringLiteral("a\u6F22b"), "a?b"},
        {QStringLiteral("x\U0001F600y"), "x?y"},  // one character outside the BMP: one "?"
        {QStringLiteral("\u0141\u2603"), "??"},
        {QString(QChar(0xD800)) + u'z', "?z"},  // a lone surrogate
        {QStringLiteral("\x1A"), "\x1A"},       // the control character itself is kept
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        EXPECT_EQ(ACp1252(c.texto), c.bytes);
    }
    // Every byte the code page defines comes back as itself.
    for (int b = 0; b < 256; ++b) {
        const QByteArray uno(1, char(b));
        const QString t = DesdeCp1252(uno);
        if (t.size() == 1 && t[0] != QChar::ReplacementCharacter) {
            EXPECT_EQ(ACp1252(t), uno) << b;
        }
    }
}

// Only the lines asked for are read: what follows them, however long or in whatever encoding,
// changes nothing, and a name that is not a regular file reads as nothing at all.
TEST(Texto, PrimerasLineasSinLeerDeMas) {
    const QByteArray basura = QByteArray(3 << 20, '\xFF');
    const QByteArray larga(2 << 20, 'x');
    const struct {
        const char* nombre;
        QByteArray bytes;
        QStringList lineas;
    } casos[] = {
        {"cinco y basura",
         "1\r\n2\r\n/datos/a\xC3\xB1o/k\r\nH\r\n5\r\n" + basura,
         {"1", "2", QStringLiteral("/datos/año/k"), "H", "5"}},
        {"CR LF al final", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", {"1", "2", "3", "4", "5"}},
        {"CR sueltos", "1\r2\r\r4\r5\r6", {"1", "2", "", "4", "5"}},
        {"menos lineas", "a\r\nb", {"a", "b"}},
        {"vacio", "", {}},
        {"linea mas larga que el tope", larga + "\r\nb", {QString(1 << 20, u'x')}},
    };
    QTemporaryDir d;
    const QString f = d.path() + "/cfgelectronica.txt";
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(pruebas::EscribeBytes(f, c.bytes));
        QStringList lineas;
        ASSERT_TRUE(LeePrimerasLineas(f, 5, &lineas));
        EXPECT_EQ(lineas, c.lineas);
    }
    // A pipe (no writer ever comes) and a device.
    const QString tubo = d.path() + "/tubo", dispositivo = d.path() + "/dispositivo";
    ASSERT_EQ(::mkfifo(QFile::encodeName(tubo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), dispositivo));
    for (const QString& r : {tubo, dispositivo, d.path(), d.path() + "/nada"}) {
        SCOPED_TRACE(r.toStdString());
        QStringList lineas{"previa"};
        EXPECT_FALSE(LeePrimerasLineas(r, 5, &lineas));
    }
}

// Files from outside: a pipe, a device behind a link or a file over the limit is refused at
// once, without reading it; a file at the limit is read whole.
TEST(Texto, LecturaAcotadaSoloArchivosComunes) {
    QTemporaryDir d;
    const QString limite = d.path() + "/limite.txt", grande = d.path() + "/grande.txt";
    ASSERT_TRUE(pruebas::EscribeBytes(limite, QByteArray(16, 'a')));
    ASSERT_TRUE(pruebas::EscribeBytes(grande, QByteArray(17, 'a')));
    const QString tuberia = d.path() + "/tuberia";
    ASSERT_EQ(::mkfifo(QFile::encodeName(tuberia).constData(), 0600), 0);
    const QString cero = d.path() + "/cero";
    ASSERT_TRUE(QFile::link("/dev/zero", cero));
    struct Caso {
        QString ruta;
        bool leido;
    } casos[] = {
        {limite, true}, {grande, false}, {tuberia, false}, {cero, false}, {d.path(), false}, {d.path() + "/no", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ruta.toStdString());
        QStringList lineas;
        QString error;
        EXPECT_EQ(LeeLineasAcotado(c.ruta, 16, &lineas, &error), c.leido);
        EXPECT_EQ(error.isEmpty(), c.leido);
        if (c.leido) {
            EXPECT_EQ(lineas, QStringList{QString(16, u'a')});
        }
    }
}

// Line by line, a text reads as it does whole: the encoding is judged on all of it (one byte
// that is not UTF-8 makes every line single-byte text) and only the text's first mark is dropped.
TEST(Texto, LineasUnaAUnaComoElTextoEntero) {
    const QByteArray casos[] = {
        "",
        "\r\n",
        "uno\r\ndos\ntres\rcuatro",
        "\n\n\r\r\n",
        "fin sin salto",
        "\xEF\xBB\xBF"
        "a\r\n\xEF\xBB\xBF"
        "b\r\n",
        "\xEF\xBB\xBF",
        "\xC3\xB1"
        "and\xC3\xBA\r\n\xF0\x9F\x98\x80",
        // not UTF-8: a lone byte, a cut sequence, a surrogate, an overlong form
        "\xF1"
        "and\xFA\r\n\xEF\xBB\xBF"
        "b",
        "a\r\n\xC3",
        "\xED\xA0\x80\r\nb",
        "\xC0\xAF",
    };
    for (const QByteArray& b : casos) {
        SCOPED_TRACE(b.toHex().toStdString());
        QStringList lineas;
        EXPECT_TRUE(RecorreLineas(b, [&](const QString& l) {
            lineas << l;
            return true;
        }));
        const QStringList enteras = DivideLineas(DecodificaBytes(b));
        EXPECT_EQ(lineas, enteras);
        for (int i = 0; i < lineas.size(); ++i) {
            EXPECT_EQ(lineas[i].isNull(), enteras[i].isNull()) << i;
        }
    }
    // Stopped at the second line.
    QStringList lineas;
    EXPECT_FALSE(RecorreLineas("a\nb\nc", [&](const QString& l) {
        lineas << l;
        return lineas.size() < 2;
    }));
    EXPECT_EQ(lineas, QStringList({"a", "b"}));
}
