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

// The case-folded code units of the character at `i` of `t` (one unit, or a surrogate pair
// folded whole) into `u`; how many there are.
inline int PliegaCaracter(QStringView t, qsizetype i, char16_t u[2]) {
    const char16_t c = t[i].unicode();
    if (c < 0x80) {
        u[0] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        return 1;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < t.size() && QChar::isLowSurrogate(t[i + 1].unicode())) {
        const char32_t cp = QChar::toCaseFolded(QChar::surrogateToUcs4(c, t[i + 1].unicode()));
        u[0] = QChar::highSurrogate(cp);
        u[1] = QChar::lowSurrogate(cp);
        return 2;
    }
    u[0] = QChar::toCaseFolded(c);
    return 1;
}

// A text cell's sort key: the first 16 bytes of its folded text from some point, compared as two
// numbers. Each code unit takes one byte (below 0x7E: the unit plus one) or three (0x7F and the
// unit), so the bytes compare as the units do and an end (bytes 0) comes before any unit, a NUL
// included.
struct ClaveTexto {
    quint64 alta = 0, baja = 0;
    quint32 fila : 31 = 0;
    quint32 completa : 1 = 0;  // the text ends inside the key
    quint32 leidas = 0;        // code units the key holds
    // A whole text goes before a longer one with the same bytes: it is its beginning.
    bool operator<(const ClaveTexto& o) const {
        if (alta != o.alta) return alta < o.alta;
        if (baja != o.baja) return baja < o.baja;
        return completa > o.completa;
    }
};

void CodificaPlegado(QStringView t, qsizetype desde, ClaveTexto& clave) {
    unsigned char b[16 + 6] = {};
    int n = 0;
    qsizetype i = desde;
    while (n < 16 && i < t.size()) {
        const char16_t c = t[i].unicode();
        if (c < 0x7E) {  // the usual letter, at once
            b[n++] = static_cast<unsigned char>((c >= u'A' && c <= u'Z' ? c + 32 : c) + 1);
            ++i;
            continue;
        }
        char16_t u[2];
        const int k = PliegaCaracter(t, i, u);
        for (int j = 0; j < k; ++j) {
            if (u[j] < 0x7E) {
                b[n++] = static_cast<unsigned char>(u[j] + 1);
            } else {
                b[n++] = 0x7F;
                b[n++] = static_cast<unsigned char>(u[j] >> 8);
                b[n++] = static_cast<unsigned char>(u[j] & 0xFF);
            }
        }
        // A character cut at the end of the key still orders it; keys that tie read it again.
        if (n > 16) break;
        i += k;
    }
    quint64 alta = 0, baja = 0;
    for (int j = 0; j < 8; ++j) alta = (alta << 8) | b[j];
    for (int j = 8; j < 16; ++j) baja = (baja << 8) | b[j];
    clave.alta = alta;
    clave.baja = baja;
    clave.completa = i >= t.size();
    clave.leidas = quint32(i - desde);
}

// How many folded code units from `desde` the cells of rows `primera` to `fin` (not included)
// all share, whole characters only. Each row is read only as far as it agrees with the first,
// so a long first text costs no more than the rows it is compared with.
template <typename Celda>
qsizetype ComunPlegado(size_t primera, size_t fin, qsizetype desde, const Celda& celda) {
    if (fin - primera < 2) return 0;
    const QStringView base = celda(primera);
    qsizetype comun = base.size() - desde;
    for (size_t f = primera + 1; f < fin && comun > 0; ++f) {
        const QStringView t = celda(f);
        qsizetype k = 0;
        while (k < comun && desde + k < t.size()) {
            char16_t u[2], v[2];
            const int m = PliegaCaracter(t, desde + k, u);
            // A lone high surrogate is not the first half of a pair.
            if (PliegaCaracter(base, desde + k, v) != m || u[0] != v[0] || (m == 2 && u[1] != v[1])) break;
            k += m;
        }
        comun = k;
    }
    return comun;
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

    // Text: each cell gets a key of 16 bytes made once from its case-folded text (folded text
    // compares as the case-insensitive order), read in the order the rows are stored; the keys
    // are sorted as numbers. Only rows whose keys tie and whose texts go on are read again, past
    // what they share, so a beginning common to many rows ("Articulo de prueba 1…") costs one pass.
    std::vector<ClaveTexto> claves(n);
    for (size_t f = 0; f < n; ++f) claves[f].fila = quint32(f);
    struct Tramo {
        size_t desde, hasta;
        qsizetype leidas;  // code units every text of the stretch shares, already placed
    };
    std::vector<Tramo> pendientes{{0, n, 0}};
    while (!pendientes.empty()) {
        const Tramo t = pendientes.back();
        pendientes.pop_back();
        const auto celda = [&](size_t i) { return CeldaGuardada(int(claves[i].fila), columna); };
        const qsizetype desde = t.leidas + ComunPlegado(t.desde, t.hasta, t.leidas, celda);
        for (size_t i = t.desde; i < t.hasta; ++i) CodificaPlegado(celda(i), desde, claves[i]);
        std::sort(claves.begin() + t.desde, claves.begin() + t.hasta);
        // Equal keys of whole texts are equal texts and share a place: the first one's position.
        for (size_t i = t.desde; i < t.hasta;) {
            size_t j = i + 1;
            while (j < t.hasta && !(claves[i] < claves[j])) ++j;
            if (j - i > 1 && !claves[i].completa)
                pendientes.push_back({i, j, desde + claves[i].leidas});
            else
                for (size_t k = i; k < j; ++k) rangos_[claves[k].fila] = quint32(i);
            i = j;
        }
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
