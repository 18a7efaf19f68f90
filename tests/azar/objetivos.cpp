#include "tests/azar/objetivos.h"

#include "certificate/configuracion_archivo.h"
#include "foundation/data/ado/cadena.h"
#include "foundation/data/oracle.h"
#include "platform/errores.h"
#include "platform/texto.h"
#include "tests/support/apoyo.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

namespace azar {

namespace {

// Runs the pieces through the rewriting and keeps count of the transaction they leave open.
class DestinoContado : public DestinoScript {
public:
    QString Traduce(const QString& pieza) override { return ReescribeOracle(pieza); }
    int32_t Ejecuta(const QString&) override { return 1; }
    void IniciaTransaccion() override { abierta = true; }
    void ConfirmaTransaccion() override { abierta = false; }
    void DeshaceTransaccion() override { abierta = false; }
    void LimpiaAvisoSinResultado() override {}
    bool abierta = false;
};

}  // namespace

QString Oracle(const QByteArray& bytes) {
    const QString entrada = QString::fromUtf8(bytes);
    {
        // A script that fails leaves no transaction of its own open.
        QString script = entrada;
        int32_t afectados = 0;
        DestinoContado destino;
        try {
            EjecutaScriptOracle(script, afectados, destino);
        } catch (const plataforma::ErrorApp& e) {
            if (e.numero() != 5) return QStringLiteral("guion: error %1").arg(e.numero());
            if (destino.abierta) return QStringLiteral("guion fallido con la transacción abierta");
        }
    }
    QString copia = entrada;
    AnulaSentenciaNoOracle(copia);
    if (!copia.isEmpty() && copia != entrada) return QStringLiteral("AnulaSentenciaNoOracle cambió la sentencia");
    QStringList dentro;
    const bool pareadas = pruebas::LiteralesSql(entrada, &dentro);
    QString salida;
    try {
        salida = ReescribeOracle(entrada);
    } catch (const plataforma::ErrorApp& e) {
        return e.numero() == 5 ? QString() : QStringLiteral("error %1").arg(e.numero());
    }
    if (!pareadas) return QStringLiteral("comilla sin par aceptada");
    QStringList fuera;
    if (!pruebas::LiteralesSql(salida, &fuera)) return QStringLiteral("salida con comilla sin par: ") + salida;
    // Literals that are neither empty nor dates come out as written (rules may add their own).
    for (const QString& l : dentro) {
        if (l.isEmpty() || (l[0] >= u'0' && l[0] <= u'9')) continue;
        const qsizetype k = fuera.indexOf(l);
        if (k < 0) return QStringLiteral("literal perdido: ") + l;
        fuera.removeAt(k);
    }
    return {};
}

QString Cadena(const QByteArray& bytes) {
    const QString texto = QString::fromUtf8(bytes);
    const ado::CadenaConexion leida(texto);
    for (const auto& p : leida.pares()) {
        if (p.first.isEmpty() || p.first != p.first.trimmed()) return QStringLiteral("clave sin recortar: ") + p.first;
        if (leida.valor(p.first) != p.second) return QStringLiteral("clave repetida: ") + p.first;
    }
    // The bytes cut at NUL into values: each written with CitaValor is read back whole and adds
    // no key, and a braced ODBC value is always well formed.
    const QStringList valores = texto.split(QChar(0));
    QString escrita;
    for (qsizetype i = 0; i < valores.size(); ++i) {
        escrita += QStringLiteral("K%1=").arg(i) + ado::CitaValor(valores[i]) + u';';
        if (!ado::LlavesBienFormadas(ado::CitaValorOdbc(valores[i])))
            return QStringLiteral("llaves mal formadas: ") + valores[i];
    }
    const ado::CadenaConexion vuelta(escrita);
    if (vuelta.pares().size() != valores.size())
        return QStringLiteral("%1 claves en lugar de %2").arg(vuelta.pares().size()).arg(valores.size());
    for (qsizetype i = 0; i < valores.size(); ++i)
        if (vuelta.valor(QStringLiteral("K%1").arg(i)) != valores[i])
            return QStringLiteral("valor cambiado: ") + valores[i];
    return {};
}

QString Texto(const QByteArray& bytes) {
    const QString t = plataforma::DecodificaBytes(bytes);
    // Valid UTF-8 loses only its first byte-order mark; anything else is read one byte a character.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString comoUtf8 = utf8.decode(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    if (t != (utf8.hasError() ? plataforma::DesdeCp1252(bytes) : comoUtf8)) return QStringLiteral("mal decodificado");
    if (utf8.hasError() && t.size() != bytes.size()) return QStringLiteral("no es un carácter por byte");
    const QStringList lineas = plataforma::DivideLineas(t);
    for (const QString& l : lineas)
        if (l.contains(u'\r') || l.contains(u'\n')) return QStringLiteral("línea con fin de línea");
    // Line by line, the same lines as the whole text.
    QStringList unaAUna;
    plataforma::RecorreLineas(bytes, [&](const QString& l) {
        unaAUna << l;
        return true;
    });
    if (unaAUna != lineas) return QStringLiteral("las líneas una a una no son las del texto entero");
    // Every byte the code page defines comes back as itself.
    QByteArray definidos;
    for (const char b : bytes) {
        const QString c = plataforma::DesdeCp1252(QByteArray(1, b));
        if (c.size() == 1 && c[0] != QChar::ReplacementCharacter) definidos += b;
    }
    if (plataforma::ACp1252(plataforma::DesdeCp1252(definidos)) != definidos)
        return QStringLiteral("Windows-1252 no vuelve igual");
    // One byte per character, whatever the text holds.
    if (plataforma::ACp1252(t).size() != t.toUcs4().size()) return QStringLiteral("bytes de más o de menos");
    return {};
}

QString Configuracion(const QByteArray& bytes, const QString& carpeta) {
    const QString ruta = carpeta + u'/' + certificado::kArchivoConfiguracion;
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) return {};
    f.close();
    QStringList lineas;
    if (!certificado::LeeConfiguracion(ruta, &lineas)) return QStringLiteral("no se leyó");
    if (lineas.size() > 5) return QStringLiteral("más de cinco líneas");
    for (const QString& l : lineas)
        if (l.contains(u'\r') || l.contains(u'\n')) return QStringLiteral("línea con fin de línea");
    if (lineas.size() > 3) certificado::EsHomologacion(lineas[3]);
    return {};
}

}  // namespace azar
