// A file that takes a name's place only once whole: what stays behind when its folder moves.
#include "platform/rutas.h"
#include "tests/support/apoyo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plataforma;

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
