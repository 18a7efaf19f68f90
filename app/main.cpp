#include "certificate/arranque.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("certificado"));
    return certificado::Arranca(app);
}
