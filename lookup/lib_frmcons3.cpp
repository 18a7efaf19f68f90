// The list lookup window.
#include "lookup/lib_frmcons3.h"

#include "foundation/common/cfg.h"
#include "foundation/common/manejaerror.h"
#include "foundation/common/menuexes.h"
#include "foundation/common/utilidades.h"
#include "foundation/data/db_dll.h"
#include "lookup/anchos_consulta.h"
#include "lookup/sentencia_consulta.h"
#include "platform/errores.h"
#include "platform/mensajes.h"
#include "platform/reloj.h"
#include "platform/rutas.h"
#include "platform/vbcompat.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

using plataforma::ContieneCI;
using plataforma::ErrorApp;
using plataforma::ErrorRegistro;
using plataforma::IgualCI;
using plataforma::TrimBlancos;

namespace consultas {

// Sorts a row into one of four stock levels, numbered for the four colours. For example, reorder
// point 0 with stock 5 gives 1, point 10 with stock 15 gives 2, and point 10 with stock 3 gives 3.
// Stock equal to a positive point, zero stock with no point, or a negative point falls through to
// 4.
int NivelStock(double puntoPedido, double stock) {
    if (puntoPedido == 0 && stock > 0) return 1;
    if (puntoPedido > 0 && stock > puntoPedido) return 2;
    if (puntoPedido > 0 && stock < puntoPedido) return 3;
    return 4;
}

// Turns a colour number into a QColor, with the low byte as red, the next as green and the third
// as blue. For example, 255 gives (255,0,0) and 0xFF0000 gives (0,0,255). Null, blank, negative or
// over-range values give an invalid QColor, which the row loop reads as "no colour for this
// level".
QColor ColorVB(const QVariant& valor) {
    if (!valor.isValid() || valor.isNull()) return {};
    double v;
    if (valor.typeId() == QMetaType::QString) {
        if (TrimBlancos(valor.toString()).isEmpty()) return {};
        v = plataforma::vbVal(valor.toString());
    } else {
        v = valor.toDouble();
    }
    // A fractional number passes this range check and is truncated by the cast that follows.
    if (v < 0 || v > 0xFFFFFF) return {};
    const auto c = static_cast<quint32>(v);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Tells whether a row's value is one of the default values. The list may be separated by commas,
// semicolons or bars, and each item may be wrapped in single quotes. For example, "'A01'; B02"
// matches " b02 ", because both sides are trimmed and compared without case. An empty value never
// matches.
bool EnValoresDefault(const QString& valoresDefault, const QString& valor) {
    const QString v = TrimBlancos(valor);
    if (v.isEmpty()) return false;
    static const QRegularExpression separadores(QStringLiteral("[,;|]"));
    for (QString item : valoresDefault.split(separadores)) {
        item = TrimBlancos(item);
        if (item.size() >= 2 && item.startsWith(u'\'') && item.endsWith(u'\''))
            item = TrimBlancos(item.mid(1, item.size() - 2));
        if (IgualCI(item, v)) return true;
    }
    return false;
}

// Takes the word after the first "from" as the table name. A zero result from InStrCI means "from"
// is absent, and the offsets treat p as 1-based. With "SELECT * FROM CLIENTES WHERE x", p is 10
// and index 12 is the blank after FROM. The next blank is found at 21, and mid(12, 9) trims to
// "CLIENTES".
QString TablaDeSentencia(const QString& sql) {
    const int p = plataforma::InStrCI(sql, QStringLiteral("from"));
    if (p == 0) return {};
    const qsizetype q = sql.indexOf(u' ', p + 4);  // 0-based, from the character after the blank
    // With no blank after the name, the rest of the text is taken. Form_Load appends a blank so
    // that a name ending the statement is still cut cleanly.
    if (q < 0) return TrimBlancos(sql.mid(p + 3));
    return TrimBlancos(sql.mid(p + 3, q - (p + 3)));
}

}  // namespace consultas

using namespace consultas;

namespace {

// Title of the quantity column that Insert and Delete edit. It is looked up by title, so a
// statement without such a column has no quantities.
const QString kCantidad = QStringLiteral("**Cantidad**");

// Hands an error to the shared error handler with the standard buttons, naming the routine, and
// returns the button the user chose.
int Respuesta(const ErrorRegistro& e, const QString& rutina) {
    return ManejaError(e, plataforma::kBotonesError, rutina);
}

// Twips -> pixels at the widget.
int Pixeles(double twips, double tpp) { return static_cast<int>(std::lround(twips / tpp)); }

}  // namespace

// The model is parented to the dialog, so it lives as long as the window. The constructor creates
// the widgets, routes every button and header signal to its handler, and leaves one empty search
// box so the strip has a height before any load.
Lib_FrmCons3::Lib_FrmCons3(QWidget* padre) : QDialog(padre), modelo_(new ModeloConsulta(this)) {
    setObjectName(QStringLiteral("Lib_FrmCons3"));
    setWindowTitle(QStringLiteral("Consulta..."));

    Label1 = new QLabel(QStringLiteral("CONSULTA"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    CmdTodos = new QPushButton(QStringLiteral("&Marcar"), this);
    CmdTodos->setObjectName(QStringLiteral("CmdTodos"));
    CmdNuevo = new QPushButton(QStringLiteral("N&uevo"), this);
    CmdNuevo->setObjectName(QStringLiteral("CmdNuevo"));
    auto* arriba = new QHBoxLayout;
    arriba->addWidget(Label1, 1);
    arriba->addWidget(CmdTodos);
    arriba->addWidget(CmdNuevo);

    // The search boxes sit over their columns: the strip has no layout, each box follows its
    // header section.
    picFields = new QWidget(this);
    picFields->setObjectName(QStringLiteral("picFields"));

    lista_ = new QTreeView(this);
    lista_->setObjectName(QStringLiteral("ListView1"));
    lista_->setModel(modelo_);
    lista_->setRootIsDecorated(false);
    lista_->setUniformRowHeights(true);
    lista_->setItemsExpandable(false);
    lista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista_->setSelectionMode(QAbstractItemView::SingleSelection);
    lista_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista_->setSortingEnabled(false);
    lista_->setAllColumnsShowFocus(true);
    lista_->header()->setSectionsMovable(false);
    lista_->header()->setStretchLastSection(false);
    lista_->header()->setSectionsClickable(true);
    lista_->header()->setSectionResizeMode(QHeaderView::Interactive);
    // The boxes scroll with the columns: the list's own bar is the strip's bar.
    lista_->horizontalScrollBar()->setObjectName(QStringLiteral("HScroll1"));
    QFont f = lista_->font();
    f.setBold(true);
    f.setPointSize(10);
    lista_->setFont(f);
    lista_->installEventFilter(this);
    lista_->viewport()->installEventFilter(this);

    // ArmaBarraInferior creates the Accept, Cancel and New-search buttons and returns their frame.
    // The two top buttons are then kept from being default, so Enter in the list does not press
    // them.
    Frame1 = ArmaBarraInferior(this, &CmdAceptar, &CmdCancelar, &CmdNueva);
    for (QPushButton* b : {CmdTodos, CmdNuevo}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(arriba);
    raiz->addWidget(picFields);
    raiz->addWidget(lista_, 1);
    raiz->addWidget(Frame1);

    connect(CmdAceptar, &QPushButton::clicked, this, [this] { CmdAceptar_Click(); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { CmdCancelar_Click(); });
    connect(CmdNueva, &QPushButton::clicked, this, [this] { CmdNueva_Click(); });
    connect(CmdNuevo, &QPushButton::clicked, this, [this] { CmdNuevo_Click(); });
    connect(CmdTodos, &QPushButton::clicked, this, [this] { CmdTodos_Click(); });
    // Header sections are 0-based, while ListView1_ColumnClick takes a 1-based column, hence the
    // +1.
    connect(lista_->header(), &QHeaderView::sectionClicked, this, [this](int s) { ListView1_ColumnClick(s + 1); });
    // Column resizes, header geometry changes and horizontal scrolling each move the boxes, so
    // each box stays over its own column.
    connect(lista_->header(), &QHeaderView::sectionResized, this, [this] { UbicaCajas(); });
    connect(lista_->header(), &QHeaderView::geometriesChanged, this, [this] { UbicaCajas(); });
    connect(lista_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { UbicaCajas(); });

    // Box 0 always exists.
    Encolumnar();
}

// The signals and filters are cut before anything is deleted, so deleting the list or a box cannot
// call back into UbicaCajas or eventFilter on half-destroyed members. cajas_ is emptied first, so
// any event that still arrives meets an empty list.
Lib_FrmCons3::~Lib_FrmCons3() {
    // The views go while the members their signals and filters reach are still alive.
    lista_->header()->disconnect(this);
    lista_->horizontalScrollBar()->disconnect(this);
    lista_->removeEventFilter(this);
    lista_->viewport()->removeEventFilter(this);
    delete lista_;
    const QVector<QComboBox*> cajas = std::exchange(cajas_, {});
    for (QComboBox* c : cajas) {
        c->removeEventFilter(this);
        c->lineEdit()->removeEventFilter(this);
        c->disconnect(this);
    }
    qDeleteAll(cajas);
}

// 1440 twips make an inch, so 96 dpi gives 15 twips per pixel. A zero dpi falls back to 15.
double Lib_FrmCons3::TwipsPorPixel() const {
    const int dpi = logicalDpiX();
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

// Screen width in twips, used to cap the window width. With no screen at all, an 800-pixel screen
// at 15 twips per pixel is assumed.
double Lib_FrmCons3::PantallaTwips() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().width() * TwipsPorPixel() : 800 * 15.0;
}

QComboBox* Lib_FrmCons3::CajaBusqueda(int i) const { return i >= 0 && i < cajas_.size() ? cajas_[i] : nullptr; }

// Row of the first selected item, or -1 when nothing is selected. Single selection makes "first"
// the only one.
int Lib_FrmCons3::FilaSeleccionada() const {
    const QModelIndexList sel = lista_->selectionModel()->selectedRows();
    return sel.isEmpty() ? -1 : sel.first().row();
}

// Out-of-range rows are ignored. Otherwise the whole row becomes current and selected, and the
// list scrolls to it.
void Lib_FrmCons3::SeleccionaFila(int fila) {
    if (fila < 0 || fila >= modelo_->rowCount()) return;
    const QModelIndex i = modelo_->index(fila, 0);
    lista_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lista_->scrollTo(i, QAbstractItemView::EnsureVisible);
}

// Runs Form_Load once; unload clears cargada_, so a later load reloads.
void Lib_FrmCons3::load() {
    if (cargada_) return;
    cargada_ = true;
    Form_Load();
}

// Runs the statement in SQL and rebuilds columns, search boxes, rows, order and widths. CmdNueva
// and F5 call it directly with a new SQL, so it sets cargada_ itself.
void Lib_FrmCons3::Form_Load() {
    cargada_ = true;
    const auto rutina = QStringLiteral("FORM_LOAD");
    const auto manejador = [&](const ErrorRegistro& e) { return Respuesta(e, rutina); };
    esArticulos_ = ContieneCI(SQL, QStringLiteral("articulos"));
    // Fresh result lists on each load replace whatever lists the window held. A cancel later nulls
    // Valores, and CmdAceptar_Click recreates it.
    Valores = std::make_shared<QStringList>();
    Cantidades = std::make_shared<QStringList>();
    modelo_->Vacia();
    if (TrimBlancos(SQL).isEmpty()) return;  // the pickers fill the window themselves
    SQL += u' ';
    tablaConsulta_ = TablaDeSentencia(SQL);
    // The first statement is kept so CmdNueva can return to it after F5 filters. sqlBase_ follows
    // each statement for the filter builder.
    if (sqlInicial_.isEmpty()) sqlInicial_ = SQL;
    sqlBase_ = SQL;

    ado::Recordset rs;
    DB_Dll& base = BaseActiva();
    // A statement that failed leaves no columns and no rows; its error was already shown.
    const bool abierto = AbreConsulta(base, SQL, rs);
    // The rows are read as they are walked; the error box of a failed statement keeps its cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    modelo_->PoneCasillas(CheckBoxes);
    std::vector<std::pair<QString, std::pair<int, int>>> campos;
    if (abierto) {
        // Field names, ADO types and defined sizes are read first. If the error handler answers
        // "exit", the load stops here and the wait cursor is restored.
        if (plataforma::Paso(
                [&] {
                    for (int i = 0; i < rs.Fields().Count(); ++i) {
                        const ado::Field c = rs.Fields(i);
                        campos.push_back({c.Name(), {c.Type(), c.DefinedSize()}});
                    }
                },
                manejador) == plataforma::Seguir::Salir) {
            QApplication::restoreOverrideCursor();
            return;
        }
    }
    // Columns and boxes.
    const bool sqlArticulos =
        ContieneCI(SQL, QStringLiteral("V_MA_ARTICULOS")) || ContieneCI(SQL, QStringLiteral("STK_MA_ARTICULOS"));
    QStringList titulos;
    std::vector<ClaseColumna> clases;
    anchosTwips_.clear();
    camposCajas_.clear();
    const QFontMetrics fm(font());
    for (const auto& [nombre, tipo] : campos) {
        const int letras = LetrasColumna(tipo.first, tipo.second, sqlArticulos, ValoresDefault);
        QString titulo = nombre;
        // On article views, PRECIO1 to PRECIO8 are shown under names read from configuration. For
        // example, PRECIO3 takes the NOM_PCLASE3 row, read through LeeCfg when set, otherwise
        // through Cfg.
        if (sqlArticulos) {
            static const QRegularExpression precio(QStringLiteral("^PRECIO([1-8])$"),
                                                   QRegularExpression::CaseInsensitiveOption);
            const auto m = precio.match(nombre);
            if (m.hasMatch()) {
                const QString clave = QStringLiteral("NOM_PCLASE") + m.captured(1);
                titulo = LeeCfg ? LeeCfg(clave) : Cfg(clave);
            }
        }
        titulos << titulo;
        // Numeric and currency fields become number columns, dates become date columns, and all
        // others become text. These classes go to the model with the titles.
        clases.push_back(DB_Dll::ADONumeric(tipo.first) || DB_Dll::ADOCurrency(tipo.first) ? ClaseColumna::Numero
                         : DB_Dll::adodate(tipo.first)                                     ? ClaseColumna::Fecha
                                                                                           : ClaseColumna::Texto);
        camposCajas_ << nombre;
        // The starting width is that of `letras` X characters in the window's font, in twips. For
        // example, 10 letters of 8 pixels at 15 twips per pixel give 1200.
        anchosTwips_ << fm.horizontalAdvance(QString(letras, u'X')) * TwipsPorPixel();
    }
    Encolumnar();

    // Rows.
    if (abierto) {
        const Tarnel2Utilidades util;
        modelo_->EmpiezaCarga(titulos, clases);
        const int n = static_cast<int>(campos.size());
        // These indexes are -1 when the list is not of articles or not in check-box mode. Each use
        // below checks for >= 0, so a missing field just turns its feature off.
        const int iPedido = esArticulos_ ? rs.Fields().IndiceDe(QStringLiteral("PUNTOPEDIDO")) : -1;
        const int iStock = esArticulos_ ? rs.Fields().IndiceDe(QStringLiteral("Stock")) : -1;
        const int iDevuelto = CheckBoxes ? rs.Fields().IndiceDe(TrimBlancos(CampoDevuelto)) : -1;
        // Stock colouring needs MuestraStock "SI" in any case, an articles statement and more than
        // one column.
        const bool colorea = IgualCI(MuestraStock, QStringLiteral("SI")) && esArticulos_ && n > 1;
        std::array<QColor, 4> colores{ColorVB(StkNivel1), ColorVB(StkNivel2), ColorVB(StkNivel3), ColorVB(StkNivel4)};
        modelo_->PoneColores(colores);
        // Reads a field as a number: null gives 0, text goes through TextoAMoneda, and other types
        // are converted directly.
        const auto numero = [&](int i) {
            const QVariant v = rs.Fields(i).Value();
            if (v.isNull() || !v.isValid()) return 0.0;
            return v.typeId() == QMetaType::QString ? util.TextoAMoneda(v.toString()) : v.toDouble();
        };
        const auto fila = [&] {
            int nivel = 0;
            if (colorea && iPedido >= 0 && iStock >= 0) {
                const int k = NivelStock(numero(iPedido), numero(iStock));
                // A level whose colour is invalid leaves the row uncoloured (level 0). For
                // example, point 10 with stock 15 gives k = 2, which uses StkNivel2's colour.
                if (colores[k - 1].isValid()) nivel = k;
            }
            bool marcada = false;
            // In check-box mode, a row starts checked when its CampoDevuelto value is among
            // ValoresDefault.
            if (iDevuelto >= 0)
                marcada = EnValoresDefault(ValoresDefault,
                                           util.TextoRecortado(util.ValorCampo(rs.Fields(iDevuelto).Value())));
            for (int j = 0; j < n; ++j) {
                // TextoRecortado's text (the item's also trimmed on the left), without copies.
                const QVariant v = rs.Fields(j).Value();
                const QString t = v.isValid() && !v.isNull() ? v.toString() : QString();
                QStringView celda(t);
                while (!celda.isEmpty() && celda.back() == u' ') celda.chop(1);
                if (j == 0)
                    while (!celda.isEmpty() && celda.front() == u' ') celda = celda.sliced(1);
                modelo_->AgregaCelda(celda);
            }
            modelo_->TerminaFila(marcada, nivel);
        };
        // A read error is shown; whatever the answer, the rows read stay in the list (a retry reads
        // them all again) and the load goes on.
        LeeFilas(
            base, SQL, rs, rutina,
            [&] {
                modelo_->TerminaCarga();
                modelo_->EmpiezaCarga(titulos, clases);
            },
            fila);
        modelo_->TerminaCarga();
        base.CierraRecordset(&rs);
    } else {
        // A failed statement still gets an empty model, so old rows and columns do not linger.
        modelo_->EmpiezaCarga(titulos, clases);
        modelo_->TerminaCarga();
    }
    AplicaAnchos();
    // OrdenarPorLwv sorts the new rows by the kept key and direction even before any header click.
    if (OrdenarPorLwv) ordenada_ = true;
    AplicaOrden();
    QApplication::restoreOverrideCursor();
    // Setting the text fires editTextChanged, so the first row that starts with the initial filter
    // is selected.
    if (!TrimBlancos(FiltroInicial).isEmpty() && !cajas_.isEmpty()) cajas_[0]->setEditText(FiltroInicial);
    // Widths saved for this table replace the computed ones, column by column. The window width is
    // then worked out from the result.
    CargarAnchos(CarpetaAnchos.isEmpty() ? plataforma::CarpetaPrograma() : CarpetaAnchos, tablaConsulta_,
                 modelo_->columnCount(), [this](int i, double w) { PoneAnchoColumnaTwips(i, w); });
    CalcularAncho();
}

// Makes one search box per field, and at least one. Boxes are created on first need and reused by
// later loads, and those past the field count are hidden. Each box keeps its field name in the
// "campo" property for the F5 filter.
void Lib_FrmCons3::Encolumnar() {
    const int n = std::max<int>(1, camposCajas_.size());
    for (int i = 0; i < n; ++i) {
        if (i >= cajas_.size()) {
            auto* c = new QComboBox(picFields);
            c->setObjectName(QStringLiteral("CmbSearch_%1").arg(i));
            c->setEditable(true);
            c->setInsertPolicy(QComboBox::NoInsert);
            c->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
            c->lineEdit()->installEventFilter(this);
            c->installEventFilter(this);
            // New boxes are chained in tab order after the previous one.
            if (!cajas_.isEmpty()) setTabOrder(cajas_.last(), c);
            // Both typing and picking from the drop-down run the search for the box's own column.
            connect(c, &QComboBox::editTextChanged, this, [this, i] { CmbSearch_Change(i); });
            connect(c, &QComboBox::activated, this, [this, i] { CmbSearch_Change(i); });
            cajas_ << c;
        }
        cajas_[i]->setProperty("campo", camposCajas_.value(i));
        cajas_[i]->setVisible(true);
    }
    for (int i = n; i < cajas_.size(); ++i) cajas_[i]->setVisible(false);
    picFields->setMinimumHeight(cajas_[0]->sizeHint().height());
    UbicaCajas();
}

// Places each box at its section's viewport position, so scrolled-off columns take their boxes
// along. Each box is 50 twips narrower than its column, about 3 pixels at 15 twips per pixel. With
// no columns, box 0 spans the list, and is at least 40 pixels wide.
void Lib_FrmCons3::UbicaCajas() {
    QHeaderView* h = lista_->header();
    const int x0 = lista_->frameWidth();
    const int margen = Pixeles(50, TwipsPorPixel());
    const int alto = cajas_.isEmpty() ? 0 : cajas_[0]->sizeHint().height();
    for (int i = 0; i < cajas_.size(); ++i) {
        if (i >= modelo_->columnCount()) {
            if (i == 0) cajas_[0]->setGeometry(x0, 0, std::max(40, lista_->width() - 2 * x0), alto);
            continue;
        }
        cajas_[i]->setGeometry(x0 + h->sectionViewportPosition(i), 0, std::max(0, h->sectionSize(i) - margen), alto);
    }
}

void Lib_FrmCons3::Leer(int32_t, int16_t) {
    // The rows are read by the load in one pass (both arguments were never used).
}

// Applies only the widths that have both a stored value and a model column.
void Lib_FrmCons3::AplicaAnchos() {
    const double tpp = TwipsPorPixel();
    for (int i = 0; i < anchosTwips_.size() && i < modelo_->columnCount(); ++i)
        lista_->setColumnWidth(i, Pixeles(anchosTwips_[i], tpp));
    UbicaCajas();
}

// Current width of a column in twips, or 0 outside the model. For example, 96 pixels at 15 twips
// per pixel give 1440.
double Lib_FrmCons3::AnchoColumnaTwips(int columna) const {
    if (columna < 0 || columna >= modelo_->columnCount()) return 0;
    return lista_->header()->sectionSize(columna) * TwipsPorPixel();
}

void Lib_FrmCons3::PoneAnchoColumnaTwips(int columna, double twips) {
    if (columna < 0 || columna >= modelo_->columnCount()) return;
    // The stored width is updated too, so a later AplicaAnchos keeps it.
    if (columna < anchosTwips_.size()) anchosTwips_[columna] = twips;
    lista_->setColumnWidth(columna, Pixeles(twips, TwipsPorPixel()));
    UbicaCajas();
}

void Lib_FrmCons3::CalcularAncho() {
    QVector<double> columnas;
    for (int i = 0; i < modelo_->columnCount(); ++i) columnas << AnchoColumnaTwips(i);
    // CalculaAnchos works from the column widths and the screen width. Only the window's width
    // changes; its height stays.
    const AnchosVentana a = CalculaAnchos(columnas, PantallaTwips());
    anchoTwips_ = a.ventana;
    resize(Pixeles(a.ventana, TwipsPorPixel()), height());
}

// With GrabarCfg set, the current widths are saved under the table name, and a failed save is
// shown as a critical message. Clearing cargada_ lets the next load run Form_Load again.
void Lib_FrmCons3::unload() {
    UsarUDBC = false;
    if (GrabarCfg) {
        QVector<double> anchos;
        for (int i = 0; i < modelo_->columnCount(); ++i) anchos << AnchoColumnaTwips(i);
        QString error;
        if (!GrabarAnchos(CarpetaAnchos.isEmpty() ? plataforma::CarpetaPrograma() : CarpetaAnchos, tablaConsulta_,
                          anchos, &error))
            plataforma::MsgBox(error, plataforma::vbCritical, QStringLiteral("Aviso al Operador"));
    }
    modelo_->Vacia();
    cargada_ = false;
}

// Returns the 1-based row whose cell in column Clave starts with the text, or 0. Clave is used as
// a 0-based column, and values below 1 fall to column 0, so box i searches column i. Both sides
// are trimmed and compared without case. For example, "cli" matches "  Clientes ". An empty text
// matches the first row.
int32_t Lib_FrmCons3::Busqueda(int32_t Clave, const QString& QueValor) {
    const QString s = TrimBlancos(QueValor);
    const int columna = Clave >= 1 ? Clave : 0;
    if (columna >= modelo_->columnCount()) return 0;
    for (int r = 0; r < modelo_->rowCount(); ++r) {
        QStringView celda = modelo_->VistaCelda(r, columna);
        while (!celda.isEmpty() && celda.front() == u' ') celda = celda.sliced(1);
        while (!celda.isEmpty() && celda.back() == u' ') celda.chop(1);
        if (celda.left(s.size()).compare(s, Qt::CaseInsensitive) == 0) return r + 1;
    }
    return 0;
}

// 1-based position of the column whose title matches, trimmed and without case, or 0 when none
// does. It looks at the titles shown, so renamed price columns are found by their shown names.
int16_t Lib_FrmCons3::IndiceColumna(const QString& Columna) {
    const QString buscada = TrimBlancos(Columna);
    const QStringList t = modelo_->Titulos();
    for (int i = 0; i < t.size(); ++i)
        if (IgualCI(TrimBlancos(t[i]), buscada)) return static_cast<int16_t>(i + 1);
    return 0;
}

// Column numbers are 1-based here, so the 0 from an unknown title gives an empty text.
QString Lib_FrmCons3::CeldaPorColumna(int fila, int c) const {
    return c >= 1 ? modelo_->Celda(fila, c - 1) : QString();
}

void Lib_FrmCons3::CmbSearch_Change(int i) {
    QComboBox* c = CajaBusqueda(i);
    if (!c) return;
    const int r = Busqueda(i, TrimBlancos(c->currentText()));
    if (r != 0) SeleccionaFila(r - 1);
}

void Lib_FrmCons3::ListView1_ColumnClick(int columna) {
    ordenada_ = true;
    claveOrden_ = columna - 1;
    // Each click flips the direction, even when the click moves the sort to another column.
    orden_ = orden_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    AplicaOrden();
}

void Lib_FrmCons3::AplicaOrden() {
    if (!ordenada_) return;
    modelo_->Ordena(claveOrden_, orden_);
}

// Typing in the list goes to the box that last had the focus. Deselecting and moving to the end
// makes the next key append instead of replacing a selection, and the new text runs that box's
// search.
void Lib_FrmCons3::AgregaCaracter(const QString& c) {
    QComboBox* caja = CajaBusqueda(indiceBusqueda_);
    if (!caja) return;
    caja->setFocus();
    caja->setEditText(caja->currentText() + c);
    caja->lineEdit()->deselect();
    caja->lineEdit()->end(false);
}

void Lib_FrmCons3::BorraCaracter() {
    QComboBox* caja = CajaBusqueda(indiceBusqueda_);
    if (!caja) return;
    caja->setFocus();
    QString t = caja->currentText();
    t.chop(1);
    caja->setEditText(t);
    caja->lineEdit()->end(false);
}

// Edits the selected row's quantity cell. The thrown errors reach the Paso in ListView1_KeyDown
// and are shown there. q below 1 rejects both a missing quantity column and one in the first
// position.
void Lib_FrmCons3::Cantidad(int tecla, Qt::KeyboardModifiers modificadores) {
    const int fila = FilaSeleccionada();
    if (fila < 0) throw ErrorApp(91, QStringLiteral("Object variable or With block variable not set"));
    const int q = IndiceColumna(kCantidad) - 1;
    if (q < 1) throw ErrorApp(35600, QStringLiteral("Index out of bounds"));
    const Tarnel2Utilidades util;
    const QString celda = modelo_->Celda(fila, q);
    if (tecla == Qt::Key_Insert && modificadores == Qt::ShiftModifier) {
        const auto r = plataforma::InputBox(QStringLiteral("Ingrese la Cantidad del Articulo..."),
                                            QStringLiteral("Carga de Datos"), celda);
        if (!r) return;  // cancelled: the quantity stays as it was
        modelo_->PoneCelda(fila, q, QString::number(util.TextoAMoneda(*r), 'f', 2));
        modelo_->PoneMarca(fila, true);
    } else if (tecla == Qt::Key_Insert) {
        // Insert adds one and keeps one decimal, so "2.00" becomes "3.0", and it checks the row.
        modelo_->PoneCelda(fila, q, QString::number(util.TextoAMoneda(celda) + 1, 'f', 1));
        modelo_->PoneMarca(fila, true);
    } else {
        const QString nuevo = QString::number(util.TextoAMoneda(celda) - 1, 'f', 1);
        // Delete takes one off. At zero or below, the row is unchecked and the cell is set to
        // "0.00". For example, "1.0" becomes "0.0", which is unchecked.
        if (util.TextoAMoneda(nuevo) <= 0) {
            modelo_->PoneMarca(fila, false);
            modelo_->PoneCelda(fila, q, QStringLiteral("0.00"));
        } else {
            modelo_->PoneCelda(fila, q, nuevo);
        }
    }
}

// Returns true when the key was handled here; false lets the list handle it.
bool Lib_FrmCons3::ListView1_KeyDown(int tecla, Qt::KeyboardModifiers modificadores, const QString& texto) {
    const Qt::KeyboardModifiers m = Modificadores(modificadores);
    if (tecla == Qt::Key_Space && CheckBoxes) return false;  // the view toggles the mark itself
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
        CmdAceptar_Click();
        return true;
    }
    const bool sinNada = m == Qt::NoModifier;
    // Quantity keys work only with UsaCantidades. Insert works plain or with Shift, and Delete
    // only plain.
    if (UsaCantidades &&
        ((tecla == Qt::Key_Insert && (sinNada || m == Qt::ShiftModifier)) || (tecla == Qt::Key_Delete && sinNada))) {
        plataforma::Paso([&] { Cantidad(tecla, m); },
                         [](const ErrorRegistro& e) { return Respuesta(e, QStringLiteral("ListView1_KeyDown")); });
        return true;
    }
    // Letters and digits, of the keypad too, go to the search box as capitals and digits.
    if ((tecla >= Qt::Key_A && tecla <= Qt::Key_Z) || (tecla >= Qt::Key_0 && tecla <= Qt::Key_9)) {
        // Qt's codes for A-Z and 0-9 are their ASCII capitals and digits, so the code itself is
        // the character.
        AgregaCaracter(QString(QChar(tecla)));
        return true;
    }
    if (tecla == Qt::Key_Space) {
        AgregaCaracter(QStringLiteral(" "));
        return true;
    }
    if (tecla == Qt::Key_Backspace) {
        BorraCaracter();
        return true;
    }
    // Letters outside A-Z (Ñ, accented vowels) of Spanish keyboards.
    if (texto.size() == 1 && texto[0].isLetter()) {
        AgregaCaracter(texto.toUpper());
        return true;
    }
    return false;
}

// Check-box mode returns the CampoDevuelto column of every checked row. Otherwise it returns the
// selected row's value for each name in CmpsDevueltos, empty for unknown names, and sets
// ValorDevuelto. With no row selected, Valores stays empty and ValorDevuelto keeps its earlier
// value.
void Lib_FrmCons3::CmdAceptar_Click() {
    plataforma::Paso(
        [&] {
            if (!Valores) Valores = std::make_shared<QStringList>();
            Valores->clear();
            if (CheckBoxes) {
                // With no CampoDevuelto, the first column's title is used and kept.
                if (CampoDevuelto.isEmpty()) CampoDevuelto = modelo_->headerData(0, Qt::Horizontal).toString();
                const int c = IndiceColumna(CampoDevuelto);
                for (int r = 0; r < modelo_->rowCount(); ++r)
                    if (modelo_->Marcada(r)) Valores->append(CeldaPorColumna(r, c));
                // Quantities of the checked rows would be collected here; callers read none.
            } else {
                const int fila = FilaSeleccionada();
                if (fila >= 0) {
                    if (CmpsDevueltos)
                        for (const QString& j : *CmpsDevueltos)
                            Valores->append(CeldaPorColumna(fila, IndiceColumna(j)));
                    if (!TrimBlancos(CampoDevuelto).isEmpty())
                        ValorDevuelto = CeldaPorColumna(fila, IndiceColumna(CampoDevuelto));
                }
            }
            hide();
        },
        [](const ErrorRegistro& e) { return Respuesta(e, QStringLiteral("CmdAceptar_Click")); });
}

// Cancel leaves an empty text in ValorDevuelto and nulls both lists. A null Valores is what tells
// callers the lookup was cancelled.
void Lib_FrmCons3::CmdCancelar_Click() {
    ValorDevuelto = QString(QLatin1String(""));
    CmpsDevueltos.reset();
    Valores.reset();
    hide();
}

// Escape and closing the window go through the same cancel.
void Lib_FrmCons3::reject() { CmdCancelar_Click(); }

// Returns to the first statement, dropping every F5 filter, and reloads.
void Lib_FrmCons3::CmdNueva_Click() {
    SQL = sqlInicial_;
    Form_Load();
    if (!cajas_.isEmpty()) cajas_[0]->setFocus();
}

// Picks the maintenance program for the table shown. Clients and suppliers share one program with
// parameter "1" or "0", and other tables without a mapping open the generic table editor with the
// table name. Errors from starting the program are not shown.
void Lib_FrmCons3::CmdNuevo_Click() {
    const QString t = TrimBlancos(tablaConsulta_);
    QString clave = QStringLiteral("SHELL:MODTABLAS01"), parametro = tablaConsulta_;
    if (IgualCI(t, QStringLiteral("VT_CLIENTES"))) {
        clave = QStringLiteral("SHELL:MODCLIENTES01");
        parametro = QStringLiteral("1");
    } else if (IgualCI(t, QStringLiteral("VT_PROVEEDORES"))) {
        clave = QStringLiteral("SHELL:MODCLIENTES01");
        parametro = QStringLiteral("0");
    } else if (IgualCI(t, QStringLiteral("V_TA_Tecnicos"))) {
        clave = QStringLiteral("SHELL:MODTECNICOS01");
        parametro.clear();
    } else if (IgualCI(t, QStringLiteral("V_TA_VENDEDORES"))) {
        clave = QStringLiteral("SHELL:MODVENDEDORES01");
        parametro.clear();
    } else if (IgualCI(t, QStringLiteral("V_MA_ARTICULOS"))) {
        clave = QStringLiteral("SHELL:MODARTICULOS01");
        parametro.clear();
    }
    if (LanzaPrograma) {
        plataforma::SinError([&] { LanzaPrograma(clave, parametro); });
        return;
    }
    int32_t proceso = 0;
    plataforma::SinError([&] { MenuExes(clave, parametro, proceso); });
}

void Lib_FrmCons3::CmdTodos_Click() { modelo_->InvierteMarcas(); }

// F5 rebuilds the statement with this box's field and text, and the configured LIKE choice. An
// ambiguous filter only warns and reloads nothing. Keys that VaALasFilas accepts move the focus to
// the rows.
bool Lib_FrmCons3::CmbSearch_KeyDown(int i, int tecla) {
    if (tecla == Qt::Key_F5) {
        // Options given by a picker have no statement to filter.
        if (TrimBlancos(sqlInicial_).isEmpty()) return true;
        QComboBox* caja = CajaBusqueda(i);
        if (!caja) return true;
        const FiltroLista f =
            ArmaFiltroLista(SQL, sqlBase_, caja->property("campo").toString(), caja->currentText(), CfgUsaConsultaLIKE);
        if (f.ambigua) {
            AvisaSinFiltro(&avisoSinFiltro_);
            return true;
        }
        sqlCola_ = f.sqlCola;
        // The box is cleared before the reload, so the old text is not searched in the filtered
        // rows.
        caja->setEditText(QString());
        SQL = f.sql;
        sqlBase_ = f.sqlBase;
        Form_Load();
        return true;
    }
    if (VaALasFilas(tecla)) {
        lista_->setFocus();
        return true;
    }
    return false;
}

// F12 on an article list offers to report the selected article as missing stock. The key counts as
// handled even when no row is selected or the user says no.
bool Lib_FrmCons3::Form_KeyDown(int tecla) {
    if (tecla != Qt::Key_F12 || !esArticulos_) return false;
    const int fila = FilaSeleccionada();
    if (fila < 0) return true;
    const QString codigo = CeldaPorColumna(fila, IndiceColumna(QStringLiteral("idarticulo")));
    const QString desc = CeldaPorColumna(fila, IndiceColumna(QStringLiteral("Descripcion")));
    const int r = plataforma::MsgBox(QStringLiteral("Desea informar el articulo ") + TrimBlancos(codigo) + u' ' +
                                         TrimBlancos(desc) + QStringLiteral("\r\ncomo un faltante de stock?"),
                                     plataforma::vbQuestion + plataforma::vbYesNo, QStringLiteral("Atención!"));
    if (r != plataforma::vbYes) return true;
    const Tarnel2Utilidades util;
    DB_Dll& base = BaseActiva();
    // Every value quoted; the date in a form no regional setting reads otherwise.
    QString sql = QStringLiteral("INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) values('") +
                  plataforma::Ahora().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("','") +
                  CitaTexto(util.TextoRecortado(codigo, 25)) + QStringLiteral("','") + CitaTexto(TrimBlancos(desc)) +
                  QStringLiteral("','") + CitaTexto(base.gUsuario) + QStringLiteral("')");
    // The affected-row count is not read.
    int32_t afectadas = 0;
    base.EjecutaConsultaSQL(sql, afectadas);
    return true;
}

// Fills the window for the pickers: one column under the title, the given rows and checks, and one
// box with no field. The width is fixed and the New-search button is hidden, because there is no
// statement to reload.
void Lib_FrmCons3::PoneOpciones(const QString& titulo, const QStringList& filas, const std::vector<bool>& marcas,
                                double anchoTwips) {
    modelo_->PoneCasillas(CheckBoxes);
    modelo_->PoneFilas({titulo}, filas, marcas);
    camposCajas_ = QStringList{QString()};
    anchosTwips_ = {anchoTwips};
    Encolumnar();
    AplicaAnchos();
    anchoTwips_ = anchoTwips;
    resize(Pixeles(anchoTwips, TwipsPorPixel()), height());
    CmdNueva->setVisible(false);
    setWindowTitle(titulo);
}

// Routes keys, focus, double clicks and resizes from the list, its viewport and the boxes. F12 is
// tried before anything else.
bool Lib_FrmCons3::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(evento);
        const int tecla = ke->key();
        // F12 on article lists, wherever the focus is.
        if (tecla == Qt::Key_F12 && esArticulos_ && Form_KeyDown(tecla)) return true;
        if (objeto == lista_) {
            if (ListView1_KeyDown(tecla, ke->modifiers(), ke->text())) return true;
        } else {
            for (int i = 0; i < cajas_.size(); ++i)
                if (objeto == cajas_[i] || objeto == cajas_[i]->lineEdit()) return CmbSearch_KeyDown(i, tecla);
        }
    } else if (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut) {
        // The box takes the focus for its line edit.
        for (int i = 0; i < cajas_.size(); ++i) {
            if (objeto != cajas_[i] && objeto != cajas_[i]->lineEdit()) continue;
            const bool entra = evento->type() == QEvent::FocusIn;
            // The last box to gain focus becomes the target of letters typed in the list. The
            // focused box turns cyan and goes back to white when it loses focus.
            if (entra) indiceBusqueda_ = i;
            QPalette p = cajas_[i]->lineEdit()->palette();
            p.setColor(QPalette::Base, entra ? QColor(0, 255, 255) : QColor(255, 255, 255));
            cajas_[i]->lineEdit()->setPalette(p);
        }
    } else if (evento->type() == QEvent::MouseButtonDblClick && objeto == lista_->viewport()) {
        // A double click on the rows accepts, like Enter.
        CmdAceptar_Click();
        return true;
    } else if (evento->type() == QEvent::Resize && objeto == lista_) {
        UbicaCajas();
    }
    return QDialog::eventFilter(objeto, evento);
}
