// The lookup's statements: definition records, the built SELECT and the F5 filters.
#include "lookup/sentencia_consulta.h"

#include "foundation/common/utilidades.h"
#include "foundation/data/ado/escaner_sql.h"
#include "platform/rutas.h"
#include "platform/texto.h"
#include "platform/vbcompat.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <cmath>

using plataforma::ContieneCI;
using plataforma::IgualCI;
using plataforma::TrimBlancos;

namespace consultas {

namespace {

// Codes 0 and 255 removed, blanks trimmed.
QString Limpia(QByteArrayView bytes) {
    QString t = plataforma::DesdeCp1252(QByteArray(bytes.data(), bytes.size()));
    t.remove(QChar(0));
    t.remove(QChar(0xFF));
    return TrimBlancos(t);
}

bool EsLetraIdentificador(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The statement's own keyword, outside parentheses.
qsizetype Clave(const QString& sql, QStringView clave) { return ado::BuscaClaveSql(sql, clave, true); }

// Where the statement's own tail begins, which the F5 filter goes before: its GROUP BY (an ORDER
// BY after it included), else its ORDER BY; -1 without either.
qsizetype InicioCola(const QString& sql) {
    const qsizetype g = Clave(sql, u"group by");
    return g >= 0 ? g : Clave(sql, u"order by");
}

// `sql` followed by `mas`; a comment that `sql` leaves open is ended first, or it would
// swallow what follows (and a search text holding "*/" would end it).
QString Une(const QString& sql, const QString& mas) {
    ado::AbiertoSql abierto;
    ado::MascaraSql(sql, &abierto);
    if (abierto == ado::AbiertoSql::ComentarioLinea) return sql + u'\n' + mas;
    if (abierto == ado::AbiertoSql::ComentarioBloque) return sql + QStringLiteral("*/") + mas;
    return sql + mas;
}

// Whether `sql` ends inside a literal or a quoted name. No database runs it, and a filter put
// after it would end that literal with its own quote: the search text would be read as SQL.
bool AbiertaEnLiteral(const QString& sql) {
    ado::AbiertoSql abierto;
    ado::MascaraSql(sql, &abierto);
    return abierto == ado::AbiertoSql::Literal;
}

// The caller's condition without a WHERE it begins with; `traeWhere` says whether it had one.
QString SinWhere(const QString& where, bool* traeWhere) {
    const QString t = TrimBlancos(where);
    *traeWhere = ado::BuscaClaveSql(t, u"where") == 0;
    return *traeWhere ? TrimBlancos(t.mid(5)) : where;
}

// No filter over a statement that no one reading tells where its literals end: the search text
// could end one of them.
FiltroLista SinFiltro(const QString& sql, const QString& texto) {
    FiltroLista r;
    r.sql = r.sqlBase = sql;
    r.texto = texto;
    r.ambigua = true;
    return r;
}

// Table and view names that could carry a second statement or a comment are refused.
bool NombreSeguro(const QString& nombre) {
    static const char* prohibidos[] = {";", "'", "\"", "--", "/*", "\r", "\n"};
    for (const char* p : prohibidos)
        if (nombre.contains(QLatin1String(p))) return false;
    return !nombre.contains(QChar(0));
}

// Leading and trailing separators and blanks of a column list.
QString RecortaComas(QString cols) {
    for (;;) {
        const QString antes = cols;
        cols = TrimBlancos(cols);
        while (cols.startsWith(u',')) cols.remove(0, 1);
        while (cols.endsWith(u',')) cols.chop(1);
        if (cols == antes) return cols;
    }
}

}  // namespace

MascaraConsulta LeeRegistroMascara(QByteArrayView registro) {
    QByteArray r(registro.data(), std::min<qsizetype>(registro.size(), kLargoRegistroMascara));
    if (r.size() < kLargoRegistroMascara) r.append(kLargoRegistroMascara - r.size(), '\0');
    MascaraConsulta m;
    m.NombreTabla = Limpia(QByteArrayView(r).sliced(100, 100));
    m.ListaCampos = Limpia(QByteArrayView(r).sliced(200, 500));
    m.FiltroTabla = Limpia(QByteArrayView(r).sliced(700, 500));
    return m;
}

std::optional<MascaraConsulta> BuscaMascara(const QString& ruta, const QString& tabla) {
    if (ruta.isEmpty()) return std::nullopt;
    QFile f(plataforma::ResuelveRuta(QString(ruta).replace(u'\\', u'/')));
    if (!QFileInfo(f.fileName()).isFile() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QString buscada = TrimBlancos(tabla);
    for (;;) {
        const QByteArray registro = f.read(kLargoRegistroMascara);
        if (registro.isEmpty()) break;
        // Only the name is decoded for records that do not match.
        QByteArray nombre = registro.mid(100, 100);
        if (IgualCI(Limpia(nombre), buscada)) return LeeRegistroMascara(registro);
        if (registro.size() < kLargoRegistroMascara) break;
    }
    return std::nullopt;
}

int LimiteFilas(const QString& topConsArt) {
    const double v = plataforma::RedondeaPar(plataforma::vbVal(topConsArt));
    if (!(v >= 1 && v <= 2147483647.0)) return 1000;
    return static_cast<int>(v);
}

SalidaConsulta ArmaSentencia(const EntradaConsulta& e,
                             const std::function<std::optional<MascaraConsulta>(const QString&)>& buscaMascara,
                             const std::function<std::optional<QStringList>(const QString&)>& camposDe) {
    const Tarnel2Utilidades util;
    SalidaConsulta s;
    s.sql = e.sql;
    s.campoBusqueda = e.campoBusqueda;
    // 1. The condition wrapped in parentheses. One that begins with WHERE loses that word on the
    // table roads and is handed back as the caller wrote it.
    bool traeWhere = false;
    const QString condicion = SinWhere(e.where, &traeWhere);
    QString where = condicion;
    if (TrimBlancos(where).size() > 1 && where[0] != u'(') where = QStringLiteral(" (") + where + QStringLiteral(") ");
    if (traeWhere && TrimBlancos(condicion).isEmpty()) where.clear();
    s.where = traeWhere ? e.where : where;
    const QString n = QString::number(e.limite);

    // 4. The caller's own statement.
    if (ado::BuscaClaveSql(s.sql, u"select") >= 0) {
        if (ContieneCI(s.sql, QStringLiteral("V_MA_ARTICULOS")))
            s.sql = util.ReemplazaTabla(s.sql, QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("VT_MA_ARTICULOS"));
        if (traeWhere && !TrimBlancos(condicion).isEmpty())
            // A condition that brings its own WHERE goes in as given, unwrapped.
            s.sql = Une(s.sql, u' ' + TrimBlancos(e.where) + u' ');
        else if (!TrimBlancos(where).isEmpty())
            // Also for a WHERE only inside the condition (a sub-query): the statement needs one.
            s.sql = Une(s.sql, QStringLiteral(" WHERE ") + where);
        return s;
    }

    if (!NombreSeguro(s.sql)) {
        qWarning("Consulta: nombre de tabla rechazado");
        s.tipo = SalidaConsulta::NombreInvalido;
        return s;
    }

    // 5. From the definition record.
    if (e.usarMascaras) {
        if (const auto m = buscaMascara ? buscaMascara(TrimBlancos(s.sql)) : std::nullopt) {
            QString tabla = m->NombreTabla;
            QString cols = RecortaComas(util.ReemplazaTexto(m->ListaCampos, QStringLiteral("|"), QStringLiteral(",")));
            if (TrimBlancos(cols).isEmpty()) cols = QStringLiteral("*");
            if (s.campoBusqueda.isEmpty()) {
                const qsizetype p = cols.indexOf(u',');
                if (p <= 0) {
                    SalidaConsulta r;
                    r.tipo = SalidaConsulta::Rechazada;
                    r.sql = e.sql;
                    r.where = s.where;
                    r.campoBusqueda = e.campoBusqueda;
                    return r;
                }
                s.campoBusqueda = cols.left(p);
            }
            QString filtro = m->FiltroTabla;
            if (TrimBlancos(filtro).isEmpty()) {
                if (!TrimBlancos(where).isEmpty()) filtro = where;
            } else if (!TrimBlancos(where).isEmpty()) {
                qInfo("Consulta: el filtro de la definicion reemplaza la condicion del llamador");
            }
            if (IgualCI(tabla, QStringLiteral("VT_PROVEEDORES")) || IgualCI(tabla, QStringLiteral("VT_CLIENTES"))) {
                if (TrimBlancos(filtro).isEmpty()) filtro = QStringLiteral("Dada_De_Baja = 0");
            } else if (IgualCI(tabla, QStringLiteral("V_MA_ARTICULOS"))) {
                tabla = QStringLiteral("VT_MA_ARTICULOS");
                if (TrimBlancos(filtro).isEmpty()) filtro = QStringLiteral("SUSPENDIDO = 0");
            }
            const QString w = TrimBlancos(filtro).isEmpty() ? QString() : QStringLiteral(" WHERE ");
            if (!TrimBlancos(s.campoBusqueda).isEmpty())
                s.sql = Une(QStringLiteral("SELECT TOP ") + n + u' ' + cols + QStringLiteral(" FROM ") + tabla +
                                QStringLiteral("  with(nolock) ") + w + filtro,
                            QStringLiteral(" ORDER BY ") + s.campoBusqueda);
            else
                s.sql = QStringLiteral("SELECT TOP ") + n + u' ' + cols + QStringLiteral(" FROM ") + tabla +
                        QStringLiteral(" with(nolock) ") + w + filtro;
            return s;
        }
    }

    // 6. From the table's own fields.
    if (!e.sentenciaOpcional.isEmpty()) {
        s.sql = e.sentenciaOpcional;
        return s;
    }
    QString cols;
    if (IgualCI(s.sql, QStringLiteral("V_TA_DEPOSITO"))) {
        cols = QStringLiteral("Descripcion,IdDeposito,UnidadNegocio,");
        s.campoBusqueda = QStringLiteral("IDDEPOSITO");
    } else if (camposDe) {
        const bool mutuales = IgualCI(s.sql, QStringLiteral("v_mv_mutuales"));
        const QStringList campos = camposDe(QStringLiteral("select top 1 * from ") + s.sql).value_or(QStringList());
        for (const QString& c : campos) {
            if (IgualCI(c, QStringLiteral("ID")) || IgualCI(c, QStringLiteral("FECHAHORA_MODIFICACION")) ||
                IgualCI(c, QStringLiteral("FECHAHORA_GRABACION"))) {
                if (!mutuales) continue;
                cols = c + u',' + cols;
                s.campoBusqueda = c;
            } else if (IgualCI(c, QStringLiteral("DESCRIPCION")) || IgualCI(c, QStringLiteral("NOMBRE")) ||
                       IgualCI(c, QStringLiteral("DETALLE"))) {
                cols = c + u',' + cols;
                s.campoBusqueda = c;
            } else if (TrimBlancos(cols).isEmpty()) {
                cols = c + u',';
                s.campoBusqueda = c;
            } else {
                cols = c + u',' + cols;
            }
        }
    }
    if (TrimBlancos(cols).isEmpty())
        cols = QStringLiteral(" * ");
    else
        cols.chop(1);
    const QString filtro = u' ' + where;
    const QString w = TrimBlancos(filtro).isEmpty() ? QString() : QStringLiteral(" WHERE ");
    s.sql = QStringLiteral("SELECT TOP ") + n + u' ' + cols + QStringLiteral(" FROM ") + s.sql + w + filtro;
    // Without a search column an ORDER BY would end the statement with nothing after it.
    if (!TrimBlancos(s.campoBusqueda).isEmpty()) s.sql = Une(s.sql, QStringLiteral(" ORDER BY ") + s.campoBusqueda);
    return s;
}

// An ORDER BY at any depth (a sub-query's, an OVER's) gives the rows an order of the statement.
bool OrdenaLaLista(const QString& sql) { return ado::BuscaClaveSql(sql, u"order by") < 0; }

QString NombreCampoSql(const QString& campo) {
    bool simple = !campo.isEmpty() && !campo[0].isDigit();
    for (QChar c : campo) simple = simple && EsLetraIdentificador(c);
    if (simple) return campo;
    if (!campo.contains(u']')) return u'[' + campo + u']';
    return u'"' + QString(campo).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString TextoLiteral(const QString& texto) {
    QString t;
    t.reserve(texto.size());
    for (QChar c : texto) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) continue;
        // Inside a literal, MySQL and PostgreSQL without standard strings read "\'" as a quote.
        if (c == u'\\') c = u'_';
        t += c;
        if (c == u'\'') t += c;
    }
    return t;
}

FiltroLista ArmaFiltroLista(const QString& sql, const QString& sqlBase, const QString& campo, const QString& texto,
                            bool usaLike) {
    FiltroLista r;
    r.sqlBase = sqlBase;
    if (ado::FormaAmbiguaSql(sql)) return SinFiltro(sql, texto);
    const qsizetype c = InicioCola(sql);
    if (c >= 0) {
        r.sqlCola = sql.mid(c);
        r.sqlBase = sql.left(c);
    }
    QString prefijo;
    if (ContieneCI(r.sqlBase, QStringLiteral("stk_ma_articulos"))) prefijo = QStringLiteral("stk_ma_articulos.");
    if (ContieneCI(r.sqlBase, QStringLiteral("v_ma_articulos"))) prefijo = QStringLiteral("v_ma_articulos.");
    const QString conector = Clave(sql, u"where") >= 0 ? QStringLiteral(" and ") : QStringLiteral(" where ");
    const QString t = TextoLiteral(texto);
    const QString condicion = conector + prefijo + NombreCampoSql(campo);
    if (AbiertaEnLiteral(r.sqlBase)) {
        // No filter: the statement stays as it is, and shows its own error again.
        r.texto = texto;
        r.sql = sql;
    } else if (usaLike) {
        r.texto = texto;
        r.sql = Une(r.sqlBase,
                    condicion + QStringLiteral(" like '%") + QString(t).replace(u' ', u'%') + QStringLiteral("%' ")) +
                r.sqlCola;
    } else {
        r.texto = QString(texto).replace(u'*', u'%');
        r.sql = Une(r.sqlBase,
                    condicion + QStringLiteral(" like '") + QString(t).replace(u'*', u'%') + QStringLiteral("%' ")) +
                r.sqlCola;
    }
    r.sqlBase = r.sql;
    return r;
}

FiltroLista ArmaFiltroArbol(const QString& sql, const QString& sqlBase, const QString& texto) {
    Q_UNUSED(sqlBase);
    if (ado::FormaAmbiguaSql(sql)) return SinFiltro(sql, texto);
    FiltroLista r;
    // Before the statement's own GROUP BY too, as in the list: after it the condition would
    // join the grouping instead of filtering.
    const qsizetype c = InicioCola(sql);
    if (c >= 0) {
        r.sqlBase = sql.left(c);
        r.sqlCola = sql.mid(c);
    } else {
        r.sqlBase = sql;
    }
    const QString conector = Clave(sql, u"where") >= 0 ? QStringLiteral(" and ") : QStringLiteral(" where ");
    if (AbiertaEnLiteral(r.sqlBase))
        r.sql = sql;  // no filter, as in the list
    else
        r.sql = Une(r.sqlBase,
                    conector + QStringLiteral("Descripcion like '%") + TextoLiteral(texto) + QStringLiteral("%' ")) +
                r.sqlCola;
    r.texto = texto;
    r.sqlBase = r.sql;
    return r;
}

}  // namespace consultas
