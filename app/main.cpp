#include <QApplication>

#include <cstdio>

#ifdef CON_ASISTENTE
#include "certificate/arranque.h"
#endif

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("certificado"));
#ifdef CON_ASISTENTE
    return certificado::Arranca(app);
#else
    std::fprintf(stderr, "El asistente todavía no está incluido en esta versión.\n");
    return 0;
#endif
}
