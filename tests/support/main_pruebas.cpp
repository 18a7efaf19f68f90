// Test programs run with a QApplication on the offscreen platform.
#include "platform/idioma.h"
#include "tests/support/apoyo.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("certificado-pruebas"));
    plataforma::CargaTraduccionQt();  // Qt's texts as the program shows them
    pruebas::InstalaCentinelaDeCuadros();
    return RUN_ALL_TESTS();
}
