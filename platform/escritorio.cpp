#include "platform/escritorio.h"

#include "platform/mensajes.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace plataforma {

namespace {
GanchoAbre gAbre;
GanchoEligeArchivo gArchivo;
GanchoEligeCarpeta gCarpeta;
}  // namespace

bool AbreDocumento(const QString& destinoOriginal) {
    QString destino = destinoOriginal;
    if (destino.size() >= 2 && destino.startsWith(u'"') && destino.endsWith(u'"'))
        destino = destino.mid(1, destino.size() - 2);
    const bool pagina = destino.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
                        destino.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
    const bool correo = destino.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive);
    const bool direccion = pagina || correo;
    bool abierto = false;
    if (gAbre)
        abierto = gAbre(destino);
    else if (!destino.isEmpty())
        abierto = QDesktopServices::openUrl(direccion ? QUrl(destino) : QUrl::fromLocalFile(destino));
    // Without a web browser or a mail program the user still gets the address, to use it
    // elsewhere; of an e-mail address, the address alone, without "mailto:" or a subject.
    if (!abierto && pagina)
        MsgBox(
            QStringLiteral("No se pudo abrir la página en un navegador. Puede copiar su dirección de aquí:\r\n\r\n") +
                destino,
            vbExclamation, QStringLiteral("Aviso al Operador"));
    else if (!abierto && correo)
        MsgBox(QStringLiteral("No se pudo abrir un programa de correo. Puede copiar la dirección de aquí:\r\n\r\n") +
                   QUrl(destino).path(QUrl::FullyDecoded),
               vbExclamation, QStringLiteral("Aviso al Operador"));
    return abierto;
}

QString FiltroQt(const QString& filtroViejo) {
    const QStringList partes = filtroViejo.split(u'|');
    QStringList salida;
    for (qsizetype i = 0; i + 1 < partes.size(); i += 2) {
        QStringList patrones;
        for (const QString& p : partes[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            if (!patrones.contains(t)) patrones << t;
            if (!patrones.contains(t.toLower())) patrones << t.toLower();
        }
        QString desc = partes[i].trimmed();
        // The description may already name its patterns: Qt reads the last parenthesis.
        const qsizetype par = desc.lastIndexOf(u'(');
        if (par > 0 && desc.endsWith(u')')) desc = desc.left(par).trimmed();
        salida << desc + QStringLiteral(" (") + patrones.join(u' ') + u')';
    }
    if (salida.isEmpty() && !filtroViejo.isEmpty()) return filtroViejo;
    return salida.join(QStringLiteral(";;"));
}

QString EligeArchivo(QWidget* padre, const QString& titulo, const QString& filtro, const QString& inicial) {
    if (gArchivo) return gArchivo(titulo, filtro);
    return QFileDialog::getOpenFileName(padre, titulo, inicial, FiltroQt(filtro));
}

QString EligeCarpeta(QWidget* padre, const QString& titulo, const QString& inicial) {
    if (gCarpeta) return gCarpeta(titulo, inicial);
    return QFileDialog::getExistingDirectory(padre, titulo, inicial);
}

void FijaGanchoAbre(GanchoAbre g) { gAbre = std::move(g); }
void FijaGanchoEligeArchivo(GanchoEligeArchivo g) { gArchivo = std::move(g); }
void FijaGanchoEligeCarpeta(GanchoEligeCarpeta g) { gCarpeta = std::move(g); }

}  // namespace plataforma
