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

// The address of a mailto link as one writes it: decoded, but what shows as no written character
// (a line break, a direction mark, a control) keeps its %-form, so a link cannot add lines or
// turn text around in the box; a text far longer than any address is cut.
QString DireccionDeCorreo(const QString& destino) {
    constexpr qsizetype kMaximo = 400;
    const QString d = QUrl(destino).path(QUrl::FullyDecoded);
    QString r;
    qsizetype i = 0;
    while (i < d.size() && r.size() < kMaximo) {
        const qsizetype n = d[i].isHighSurrogate() && i + 1 < d.size() && d[i + 1].isLowSurrogate() ? 2 : 1;
        const QString c = d.mid(i, n);
        const char32_t punto = n == 2 ? QChar::surrogateToUcs4(d[i], d[i + 1]) : d[i].unicode();
        const QChar::Category categoria = QChar::category(punto);
        if (QChar::isPrint(punto) && categoria != QChar::Separator_Line && categoria != QChar::Separator_Paragraph)
            r += c;
        else
            r += QString::fromLatin1(c.toUtf8().toPercentEncoding());
        i += n;
    }
    if (i < d.size()) r += QChar(0x2026);
    return r;
}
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
                   DireccionDeCorreo(destino),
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
