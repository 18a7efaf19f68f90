// The list lookup's rows in compact storage.
#include "lookup/modelo_consulta.h"

#include <QFont>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace consultas {

namespace {

constexpr double kPotencias[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Whole digits from `i`, at most `n` of them, exactly `n` when `exactos`; -1 when none.
int Digitos(QStringView t, qsizetype& i, int n, bool exactos) {
    int v = 0, leidos = 0;
    while (leidos < n && i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
        v = v * 10 + (t[i].unicode() - u'0');
        ++i;
        ++leidos;
    }
    if (leidos == 0 || (exactos && leidos != n)) return -1;
    return v;
}

bool Signo(QStringView t, qsizetype& i, QChar c) {
    if (i < t.size() && t[i] == c) {
        ++i;
        return true;
    }
    return false;
}

// hh:mm[:ss[.zzz]] from `i` to the end as hhmmsszzz; -1 when it is not one.
qint64 Hora(QStringView t, qsizetype i) {
    const int h = Digitos(t, i, 2, false);
    if (h < 0 || !Signo(t, i, u':')) return -1;
    const int m = Digitos(t, i, 2, true);
    if (m < 0) return -1;
    int seg = 0, ms = 0;
    if (Signo(t, i, u':')) {
        seg = Digitos(t, i, 2, true);
        if (seg < 0) return -1;
        if (Signo(t, i, u'.') || Signo(t, i, u',')) {
            const qsizetype desde = i;
            ms = Digitos(t, i, 3, false);
            if (ms < 0) return -1;
            for (qsizetype k = i - desde; k < 3; ++k) ms *= 10;
            while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ++i;
        }
    }
    // A zone (Z, +03:00) or blanks may follow.
    if (i < t.size() && t[i] != u'Z' && t[i] != u'+' && t[i] != u'-' && t[i] != u' ') return -1;
    return ((qint64(h) * 100 + m) * 100 + seg) * 1000 + ms;
}

// The first four case-folded code units of `t` from `desde`, packed so that comparing the
// numbers compares the texts; units past the end count as 0.
quint64 Prefijo(QStringView t, qsizetype desde) {
    quint64 p = 0;
    for (qsizetype k = desde; k < desde + 4; ++k) p = (p << 16) | (k < t.size() ? t[k].unicode() : 0);
    return p;
}

}  // namespace

double ClaveNumero(QStringView celda) {
    constexpr double kVacia = -std::numeric_limits<double>::infinity();
    QStringView t = celda.trimmed();
    if (t.isEmpty()) return kVacia;
    // Plain decimals, the usual cell, without the general parser: at most 15 digits are exact
    // in a double, and one division by an exact power of ten rounds as the parser would.
    qsizetype i = 0;
    const bool negativo = Signo(t, i, u'-');
    if (!negativo) Signo(t, i, u'+');
    qint64 m = 0;
    int digitos = 0, decimales = 0;
    bool punto = false, simple = true;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9') {
            if (++digitos > 15) {
                simple = false;
                break;
            }
            m = m * 10 + (c - u'0');
            if (punto) ++decimales;
        } else if (c == u'.' && !punto) {
            punto = true;
        } else {
            simple = false;
            break;
        }
    }
    if (simple && digitos > 0) {
        const double v = double(m) / kPotencias[decimales];
        return negativo ? -v : v;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && !std::isnan(v) ? v : kVacia;
}

qint64 ClaveFecha(QStringView celda) {
    constexpr qint64 kVacia = std::numeric_limits<qint64>::min();
    const QStringView t = celda.trimmed();
    qsizetype i = 0;
    int a = 0, mes = 0, dia = 0;
    if (t.size() >= 10 && t[4] == u'-') {  // yyyy-MM-dd
        a = Digitos(t, i, 4, true);
        if (a < 0 || !Signo(t, i, u'-') || (mes = Digitos(t, i, 2, true)) < 0 || !Signo(t, i, u'-') ||
            (dia = Digitos(t, i, 2, true)) < 0)
            return kVacia;
    } else if (t.size() >= 8 && (t[1] == u'/' || t[2] == u'/')) {  // dd/MM/yyyy
        if ((dia = Digitos(t, i, 2, false)) < 0 || !Signo(t, i, u'/') || (mes = Digitos(t, i, 2, false)) < 0 ||
            !Signo(t, i, u'/') || (a = Digitos(t, i, 4, true)) < 0)
            return kVacia;
    } else {
        const qint64 h = Hora(t, 0);  // a time alone
        return h < 0 ? kVacia : h;
    }
    const qint64 fecha = (qint64(a) * 100 + mes) * 100 + dia;
    qint64 hora = 0;
    if (i < t.size()) {
        if (t[i] != u'T' && t[i] != u' ') return kVacia;
        hora = Hora(t, i + 1);
        if (hora < 0) return kVacia;
    }
    return fecha * 1000000000 + hora;
}

ModeloConsulta::ModeloConsulta(QObject* padre) : QAbstractTableModel(padre) { inicios_.push_back(0); }

int ModeloConsulta::rowCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : static_cast<int>(orden_.size());
}

int ModeloConsulta::columnCount(const QModelIndex& padre) const { return padre.isValid() ? 0 : columnas_; }

QStringView ModeloConsulta::CeldaGuardada(int filaGuardada, int columna) const {
    const size_t i = size_t(filaGuardada) * columnas_ + columna;
    if (!cambiadas_.empty()) {
        const auto it = cambiadas_.find(i);
        if (it != cambiadas_.end()) return it->second;
    }
    return QStringView(texto_).mid(inicios_[i], inicios_[i + 1] - inicios_[i]);
}

QString ModeloConsulta::Celda(int fila, int columna) const {
    if (fila < 0 || fila >= rowCount() || columna < 0 || columna >= columnas_) return {};
    return CeldaGuardada(FilaGuardada(fila), columna).toString();
}

QStringView ModeloConsulta::VistaCelda(int fila, int columna) const {
    if (fila < 0 || fila >= rowCount() || columna < 0 || columna >= columnas_) return {};
    return CeldaGuardada(FilaGuardada(fila), columna);
}

QVariant ModeloConsulta::data(const QModelIndex& indice, int rol) const {
    if (!indice.isValid()) return {};
    const int fila = indice.row();
    switch (rol) {
    case Qt::DisplayRole: return Celda(fila, indice.column());
    case Qt::CheckStateRole:
        if (casillas_ && indice.column() == 0) return Marcada(fila) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole: {
        const int n = Nivel(fila);
        if (n >= 1 && n <= 4 && colores_[n - 1].isValid()) return colores_[n - 1];
        return {};
    }
    case Qt::FontRole:
        if (Nivel(fila) != 0) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default: return {};
    }
}

bool ModeloConsulta::setData(const QModelIndex& indice, const QVariant& valor, int rol) {
    if (!indice.isValid() || rol != Qt::CheckStateRole || !casillas_ || indice.column() != 0) return false;
    PoneMarca(indice.row(), valor.toInt() == Qt::Checked);
    return true;
}

QVariant ModeloConsulta::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    if (orientacion == Qt::Horizontal && rol == Qt::DisplayRole && seccion >= 0 && seccion < titulos_.size())
        return titulos_[seccion];
    return {};
}

Qt::ItemFlags ModeloConsulta::flags(const QModelIndex& indice) const {
    if (!indice.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (casillas_ && indice.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

void ModeloConsulta::EmpiezaCarga(const QStringList& titulos, const std::vector<ClaseColumna>& clases) {
    beginResetModel();
    titulos_ = titulos;
    columnas_ = titulos.size();
    clases_ = clases;
    clases_.resize(columnas_, ClaseColumna::Texto);
    rangos_.clear();
    rangos_.shrink_to_fit();
    columnaRangos_ = -1;
    texto_.clear();
    inicios_.assign(1, 0);
    estado_.clear();
    orden_.clear();
    cambiadas_.clear();
}

void ModeloConsulta::AgregaCelda(QStringView texto) {
    texto_ += texto;
    inicios_.push_back(static_cast<quint32>(texto_.size()));
}

void ModeloConsulta::TerminaFila(bool marcada, int nivel) {
    // A row short of cells is completed with empty ones.
    const size_t esperadas = (estado_.size() + 1) * size_t(columnas_) + 1;
    while (inicios_.size() < esperadas) inicios_.push_back(static_cast<quint32>(texto_.size()));
    estado_.push_back(static_cast<quint8>((marcada ? 1 : 0) | ((nivel & 7) << 1)));
    orden_.push_back(static_cast<int>(orden_.size()));
}

void ModeloConsulta::TerminaCarga() {
    texto_.squeeze();
    inicios_.shrink_to_fit();
    endResetModel();
}

void ModeloConsulta::Vacia() {
    EmpiezaCarga(titulos_, clases_);
    TerminaCarga();
}

void ModeloConsulta::PoneFilas(const QStringList& titulos, const QStringList& filas, const std::vector<bool>& marcas) {
    EmpiezaCarga(titulos);
    for (int i = 0; i < filas.size(); ++i) {
        AgregaCelda(filas[i]);
        TerminaFila(i < int(marcas.size()) && marcas[i]);
    }
    TerminaCarga();
}

void ModeloConsulta::PoneCelda(int fila, int columna, const QString& texto) {
    if (fila < 0 || fila >= rowCount() || columna < 0 || columna >= columnas_) return;
    cambiadas_[quint64(FilaGuardada(fila)) * columnas_ + columna] = texto;
    if (columna == columnaRangos_) columnaRangos_ = -1;
    const QModelIndex i = index(fila, columna);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
}

bool ModeloConsulta::Marcada(int fila) const {
    return fila >= 0 && fila < rowCount() && (estado_[FilaGuardada(fila)] & 1);
}

void ModeloConsulta::PoneMarca(int fila, bool marcada) {
    if (fila < 0 || fila >= rowCount()) return;
    quint8& e = estado_[FilaGuardada(fila)];
    e = static_cast<quint8>((e & ~1) | (marcada ? 1 : 0));
    const QModelIndex i = index(fila, 0);
    Q_EMIT dataChanged(i, i, {Qt::CheckStateRole});
}

void ModeloConsulta::InvierteMarcas() {
    for (quint8& e : estado_) e ^= 1;
    if (!orden_.empty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

int ModeloConsulta::Nivel(int fila) const {
    return fila >= 0 && fila < rowCount() ? (estado_[FilaGuardada(fila)] >> 1) & 7 : 0;
}

void ModeloConsulta::PoneTitulos(const QStringList& titulos) {
    if (titulos.size() != columnas_) {
        EmpiezaCarga(titulos, clases_);
        TerminaCarga();
        return;
    }
    titulos_ = titulos;
    if (columnas_ > 0) Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnas_ - 1);
}

void ModeloConsulta::PoneCasillas(bool casillas) {
    if (casillas_ == casillas) return;
    beginResetModel();
    casillas_ = casillas;
    endResetModel();
}

void ModeloConsulta::PoneColores(const std::array<QColor, 4>& colores) { colores_ = colores; }

void ModeloConsulta::ArmaRangos(int columna) {
    const size_t n = estado_.size();
    rangos_.assign(n, 0);
    columnaRangos_ = columna;
    if (n == 0) return;
    quint32 siguiente = 0;
    // Sorted (key, stored row) pairs: equal keys take one place.
    const auto ponRangos = [&](auto& pares) {
        std::sort(pares.begin(), pares.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (size_t i = 0; i < pares.size(); ++i) {
            if (i > 0 && pares[i - 1].first < pares[i].first) ++siguiente;
            rangos_[pares[i].second] = siguiente;
        }
    };
    const ClaseColumna clase = clases_[columna];
    if (clase == ClaseColumna::Numero) {
        std::vector<std::pair<double, quint32>> pares(n);
        for (size_t f = 0; f < n; ++f) pares[f] = {ClaveNumero(CeldaGuardada(int(f), columna)), quint32(f)};
        ponRangos(pares);
        return;
    }
    if (clase == ClaseColumna::Fecha) {
        std::vector<std::pair<qint64, quint32>> pares(n);
        for (size_t f = 0; f < n; ++f) pares[f] = {ClaveFecha(CeldaGuardada(int(f), columna)), quint32(f)};
        ponRangos(pares);
        return;
    }

    // Text: every cell folded once into one buffer (folded text compares as the case-insensitive
    // order), then sorted four code units at a time. Only rows equal so far are compared on the
    // next four, so long common beginnings ("Articulo de prueba 1…") cost one pass each.
    QString plegado;
    std::vector<quint32> inicio(n + 1);
    {
        qsizetype total = 0;
        for (size_t f = 0; f < n; ++f) total += CeldaGuardada(int(f), columna).size();
        plegado.reserve(total);
    }
    for (size_t f = 0; f < n; ++f) {
        inicio[f] = quint32(plegado.size());
        const QStringView c = CeldaGuardada(int(f), columna);
        for (qsizetype k = 0; k < c.size(); ++k) {
            const char16_t u = c[k].unicode();
            if (u < 0x80) {
                plegado += QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
            } else if (QChar::isHighSurrogate(u) && k + 1 < c.size() && QChar::isLowSurrogate(c[k + 1].unicode())) {
                const char32_t cp = QChar::toCaseFolded(QChar::surrogateToUcs4(u, c[k + 1].unicode()));
                plegado += QChar(QChar::highSurrogate(cp));
                plegado += QChar(QChar::lowSurrogate(cp));
                ++k;
            } else {
                plegado += QChar(QChar::toCaseFolded(u));
            }
        }
    }
    inicio[n] = quint32(plegado.size());
    const auto vista = [&](quint32 f) { return QStringView(plegado).mid(inicio[f], inicio[f + 1] - inicio[f]); };
    std::vector<std::pair<quint64, quint32>> pares(n);
    for (size_t f = 0; f < n; ++f) pares[f] = {0, quint32(f)};
    struct Tramo {
        size_t desde, hasta;
        qsizetype nivel;
    };
    std::vector<Tramo> pendientes{{0, n, 0}};
    while (!pendientes.empty()) {
        const Tramo t = pendientes.back();
        pendientes.pop_back();
        bool sigue = false, distintas = false, largos = false;
        const qsizetype largo = vista(pares[t.desde].second).size();
        for (size_t i = t.desde; i < t.hasta; ++i) {
            const QStringView v = vista(pares[i].second);
            pares[i].first = Prefijo(v, t.nivel);
            sigue = sigue || v.size() > t.nivel + 4;
            distintas = distintas || pares[i].first != pares[t.desde].first;
            largos = largos || v.size() != largo;
        }
        if (!sigue && largos) {
            // The last four units: equal keys of texts of different lengths differ only in NULs at
            // their end, which the key cannot tell from the end itself; the shorter text goes first.
            std::sort(pares.begin() + t.desde, pares.begin() + t.hasta, [&](const auto& x, const auto& y) {
                return x.first != y.first ? x.first < y.first : vista(x.second).size() < vista(y.second).size();
            });
            continue;
        }
        if (distintas)
            std::sort(pares.begin() + t.desde, pares.begin() + t.hasta,
                      [](const auto& x, const auto& y) { return x.first < y.first; });
        if (!sigue) continue;
        // Runs of one key whose texts go on are sorted on their next four units.
        for (size_t i = t.desde; i < t.hasta;) {
            size_t j = i + 1;
            while (j < t.hasta && pares[j].first == pares[i].first) ++j;
            if (j - i > 1) pendientes.push_back({i, j, t.nivel + 4});
            i = j;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && vista(pares[i - 1].second) != vista(pares[i].second)) ++siguiente;
        rangos_[pares[i].second] = siguiente;
    }
}

void ModeloConsulta::Ordena(int columna, Qt::SortOrder orden) {
    if (columna < 0 || columna >= columnas_) return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList antes = persistentIndexList();
    std::vector<int> guardadaAntes;
    guardadaAntes.reserve(antes.size());
    for (const QModelIndex& i : antes) guardadaAntes.push_back(orden_[i.row()]);
    if (columnaRangos_ != columna) ArmaRangos(columna);
    // Rows placed by their column's place, in the order they are shown now: equal rows keep it.
    quint32 lugares = 0;
    for (const quint32 r : rangos_) lugares = std::max(lugares, r + 1);
    std::vector<quint32> desde(size_t(lugares) + 1, 0);
    const bool asc = orden == Qt::AscendingOrder;
    for (const quint32 r : rangos_) ++desde[asc ? r + 1 : lugares - r];
    std::partial_sum(desde.begin(), desde.end(), desde.begin());
    std::vector<int> nuevo(orden_.size());
    for (const int f : orden_) nuevo[desde[asc ? rangos_[f] : lugares - 1 - rangos_[f]]++] = f;
    orden_ = std::move(nuevo);
    if (!antes.isEmpty()) {
        std::vector<int> mostrada(orden_.size());
        for (size_t i = 0; i < orden_.size(); ++i) mostrada[orden_[i]] = static_cast<int>(i);
        QModelIndexList despues;
        for (int k = 0; k < antes.size(); ++k) despues << index(mostrada[guardadaAntes[k]], antes[k].column());
        changePersistentIndexList(antes, despues);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

double ModeloConsulta::BytesPorFila() const {
    if (orden_.empty()) return 0;
    const double bytes = texto_.capacity() * 2.0 + inicios_.capacity() * sizeof(quint32) + estado_.capacity() +
                         orden_.capacity() * sizeof(int) + rangos_.capacity() * sizeof(quint32);
    return bytes / orden_.size();
}

}  // namespace consultas
