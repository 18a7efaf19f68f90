// The tree lookup window.
#include "lookup/lib_frmcons3tree.h"

#include "foundation/common/manejaerror.h"
#include "foundation/common/utilidades.h"
#include "foundation/data/db_dll.h"
#include "lookup/sentencia_consulta.h"
#include "platform/errores.h"
#include "platform/vbcompat.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

using plataforma::ContieneCI;
using plataforma::ErrorRegistro;
using plataforma::IgualCI;
using plataforma::TrimBlancos;

using namespace consultas;

// The search box's editor and the box itself both report key presses to this dialog, so F5 and the
// row keys reach CmbSearch_KeyDown whichever of the two has focus. Typing and picking an item both
// run the same incremental search.
Lib_FrmCons3Tree::Lib_FrmCons3Tree(QWidget* padre) : QDialog(padre), modelo_(new ModeloArbol(this)) {
    setObjectName(QStringLiteral("Lib_FrmCons3Tree"));
    setWindowTitle(QStringLiteral("Consulta..."));
    lblFieldName = new QLabel(this);
    lblFieldName->setObjectName(QStringLiteral("lblFieldName_0"));
    CmbSearch = new QComboBox(this);
    CmbSearch->setObjectName(QStringLiteral("CmbSearch_0"));
    CmbSearch->setEditable(true);
    CmbSearch->setInsertPolicy(QComboBox::NoInsert);
    CmbSearch->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
    CmbSearch->lineEdit()->installEventFilter(this);
    CmbSearch->installEventFilter(this);
    auto* franja = new QHBoxLayout;
    franja->addWidget(lblFieldName);
    franja->addWidget(CmbSearch, 1);

    TreeV = new QTreeView(this);
    TreeV->setObjectName(QStringLiteral("TreeV"));
    TreeV->setModel(modelo_);
    TreeV->setHeaderHidden(true);
    TreeV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeV->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeV->setUniformRowHeights(true);
    // Mouse events arrive at the viewport, not at the view, so the double click that accepts is
    // caught here.
    TreeV->viewport()->installEventFilter(this);

    Frame1 = ArmaBarraInferior(this, &CmdAceptar, &CmdCancelar, &CmdNueva);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(franja);
    raiz->addWidget(TreeV, 1);
    raiz->addWidget(Frame1);

    connect(CmdAceptar, &QPushButton::clicked, this, [this] { CmdAceptar_Click(); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { CmdCancelar_Click(); });
    connect(CmdNueva, &QPushButton::clicked, this, [this] { CmdNueva_Click(); });
    connect(CmbSearch, &QComboBox::editTextChanged, this, [this] { CmbSearch_Change(0); });
    connect(CmbSearch, &QComboBox::activated, this, [this] { CmbSearch_Change(0); });
}

Lib_FrmCons3Tree::~Lib_FrmCons3Tree() {
    // The views go while the members their filters reach are still alive.
    TreeV->viewport()->removeEventFilter(this);
    CmbSearch->lineEdit()->removeEventFilter(this);
    CmbSearch->removeEventFilter(this);
    // Dropping the box's connections to the dialog keeps its signals from running the search
    // handler while the box is deleted.
    CmbSearch->disconnect(this);
    delete TreeV;
    delete CmbSearch;
}

// Each family row also gets the column "relative": the greatest IdFamilia below its own whose
// trimmed length is shorter. For families "01" and "0101", the row "0101" gets "01", and "01" gets
// null. AgregaFilas uses it as the parent code.
QString Lib_FrmCons3Tree::SentenciaFamilias() {
    return QStringLiteral("SELECT     TOP 100 PERCENT IdFamilia, Descripcion, ") +
           QStringLiteral("(SELECT     TOP 1 idfamilia FROM @Admin_v_ta_familias a  ") +
           QStringLiteral(
               " Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) < "
               "Len(LTrim(RTrim(b.IdFamilia)))) ") +
           QStringLiteral(" ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b ORDER BY IdFamilia");
}

// With single selection the first selected index is the only one; -1 when nothing is selected.
int Lib_FrmCons3Tree::NodoSeleccionado() const {
    const QModelIndexList sel = TreeV->selectionModel()->selectedIndexes();
    return sel.isEmpty() ? -1 : modelo_->Nodo(sel.first());
}

// A node number outside the model gives an invalid index and is ignored.
void Lib_FrmCons3Tree::SeleccionaNodo(int nodo) {
    const QModelIndex i = modelo_->IndiceDe(nodo);
    if (!i.isValid()) return;
    TreeV->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    TreeV->scrollTo(i, QAbstractItemView::EnsureVisible);
}

// Runs Form_Load only once until unload clears cargada_. CmdNueva and F5 call Form_Load directly
// and skip this guard.
void Lib_FrmCons3Tree::load() {
    if (cargada_) return;
    Form_Load();
}

// A new empty list replaces the marked codes of an earlier acceptance. A statement naming
// v_ta_familias (case ignored) is built as families, with the parent column.
void Lib_FrmCons3Tree::Form_Load() {
    cargada_ = true;
    Valores = std::make_shared<QStringList>();
    modelo_->Reinicia();
    modelo_->PoneCasillas(CheckBoxes);
    Arma(ContieneCI(SQL, QStringLiteral("v_ta_familias")));
}

void Lib_FrmCons3Tree::ArmarTreeVFamilias() { Arma(true); }

// The root is selected before the query, so a statement that fails to open still leaves the root
// to accept. All rows are copied first and the recordset is closed before any node is added.
void Lib_FrmCons3Tree::Arma(bool familias) {
    modelo_->Reinicia();
    TreeV->expand(modelo_->IndiceDe(0));
    // With nothing chosen, Aceptar takes the root (an empty code).
    SeleccionaNodo(0);
    // SQL itself is overwritten, so a later F5 filters the family statement and a later Form_Load
    // replaces it again.
    if (familias) SQL = SentenciaFamilias();
    DB_Dll& base = BaseDeConsulta(Base);
    ado::Recordset rs;
    if (!AbreConsulta(base, SQL, rs)) return;
    const QString rutina = familias ? QStringLiteral("ArmarTreeVFamilias") : QStringLiteral("ArmarTreeVAutomatico");
    QVector<QVector<QVariant>> filas;
    // Copies every field of the current row, in field order, so AgregaFilas finds the code at 0,
    // the description at 1 and the family parent at 2.
    const auto fila = [&] {
        QVector<QVariant> valores;
        for (int j = 0; j < rs.Fields().Count(); ++j) valores << rs.Fields(j).Value();
        filas << valores;
    };
    // A read error is shown: 5 builds the tree from the rows read, any other answer leaves the
    // root alone.
    if (LeeFilas(
            base, SQL, rs, rutina, [&] { filas.clear(); }, fila) == plataforma::Seguir::Salir)
        filas.clear();
    base.CierraRecordset(&rs);
    AgregaFilas(filas, familias);
    // The nodes were inserted under the root after the first expand, so it is expanded again to
    // show the first level.
    TreeV->expand(modelo_->IndiceDe(0));
    SeleccionaNodo(0);
}

// Keys are "A" plus the code, and texts are "code - description". Families take their parent from
// the relative column, or the root when it is null. That parent comes earlier because rows are
// ordered by IdFamilia and the relative is smaller. Other statements nest by the longest key
// prefix already added, so rows must arrive with parents first. For codes "1", "11", "112", "112"
// goes under "11"; if "112" came before "11", it would go under "1".
void Lib_FrmCons3Tree::AgregaFilas(const QVector<QVector<QVariant>>& filas, bool familias) {
    const QString rutina = familias ? QStringLiteral("ArmarTreeVFamilias") : QStringLiteral("ArmarTreeVAutomatico");
    const Tarnel2Utilidades util;
    TreeV->setUpdatesEnabled(false);
    for (const QVector<QVariant>& f : filas) {
        const auto paso = [&] {
            const QString codigo = util.ValorCampo(f.value(0)).toString();
            const QString clave = QStringLiteral("A") + codigo;
            const QString texto = codigo + QStringLiteral(" - ") + util.ValorCampo(f.value(1)).toString();
            QString padre;
            if (familias) {
                const QVariant relativo = f.value(2);
                padre = relativo.isNull() || !relativo.isValid() ? QStringLiteral("A")
                                                                 : QStringLiteral("A") + relativo.toString();
            } else {
                padre = modelo_->ClavePadrePorPrefijo(clave);
            }
            modelo_->Agrega(padre, clave, texto);
        };
        // Each row is one step: a duplicate key (35602) or an unknown parent (35601) goes to
        // ManejaError, and an answer of Salir drops the remaining rows.
        if (plataforma::Paso(paso, [&](const ErrorRegistro& e) { return ManejaError(e, {}, rutina); }) ==
            plataforma::Seguir::Salir)
            break;
    }
    TreeV->setUpdatesEnabled(true);
}

// Nodes are scanned in insertion order, root first, and the first whose code or description starts
// with the text (case ignored) is selected. The text is split at its first '-': "12 - Tornillos"
// gives code "12" and description "Tornillos". An empty text matches the root.
void Lib_FrmCons3Tree::CmbSearch_Change(int) {
    const QString t = CmbSearch->currentText();
    for (int n = 0; n < modelo_->Cantidad(); ++n) {
        const QString texto = modelo_->Texto(n);
        const qsizetype guion = texto.indexOf(u'-');
        const QString codigo = guion < 0 ? QString() : TrimBlancos(texto.left(guion));
        const QString desc = TrimBlancos(guion < 0 ? texto : texto.mid(guion + 1));
        if (codigo.startsWith(t, Qt::CaseInsensitive) || desc.startsWith(t, Qt::CaseInsensitive)) {
            SeleccionaNodo(n);
            return;
        }
    }
}

bool Lib_FrmCons3Tree::CmbSearch_KeyDown(int, int tecla) {
    if (tecla == Qt::Key_F5) {
        // An ambiguous filter only warns and leaves the statement and the tree as they are.
        const FiltroLista f = ArmaFiltroArbol(SQL, sqlBase_, CmbSearch->currentText());
        if (f.ambigua) {
            AvisaSinFiltro(&avisoSinFiltro_);
            return true;
        }
        sqlCola_ = f.sqlCola;
        SQL = f.sql;
        // The box is emptied and sqlBase_ moves to the filtered statement before the rebuild, so
        // the next F5 starts from it.
        CmbSearch->setEditText(QString());
        sqlBase_ = SQL;
        Form_Load();
        return true;
    }
    if (VaALasFilas(tecla)) {
        TreeV->setFocus();
        return true;
    }
    return false;
}

// Looks the code up in `columna` of `tabla` and, when found, reads the CampoDevuelto field of that
// row; otherwise it gives an empty value. The recordset is closed either way.
QString Lib_FrmCons3Tree::Busca(const QString& tabla, const QString& columna, const QString& codigo, bool* encontrado) {
    DB_Dll& base = BaseDeConsulta(Base);
    ado::Recordset rs;
    *encontrado = base.ExisteEnTabla(tabla, codigo, columna, &rs, 8, QString(), true);
    QString valor;
    if (*encontrado) {
        const Tarnel2Utilidades util;
        valor = util.ValorCampo(rs.Fields(CampoDevuelto).Value()).toString();
    }
    base.CierraRecordset(&rs);
    return valor;
}

// An error in any lookup goes to ManejaError and leaves the window shown, because hide is never
// reached. A CampoDevuelto other than the three handled leaves ValorDevuelto as it was.
void Lib_FrmCons3Tree::CmdAceptar_Click() {
    plataforma::Paso(
        [&] {
            bool hay = false;
            if (!CheckBoxes) {
                // Nothing selected gives -1, which becomes the root, whose code ("A" less its
                // first letter) is empty.
                const int n = std::max(0, NodoSeleccionado());
                const QString codigo = modelo_->Codigo(n);
                if (IgualCI(CampoDevuelto, QStringLiteral("IDFAMILIA"))) {
                    ValorDevuelto =
                        Busca(QStringLiteral("@admin_V_TA_FAMILIAS"), QStringLiteral("IDFAMILIA"), codigo, &hay);
                } else if (IgualCI(CampoDevuelto, QStringLiteral("IDPOSICION"))) {
                    ValorDevuelto = Busca(QStringLiteral("MA_POSICIONES"), QStringLiteral("IDPOSICION"), codigo, &hay);
                } else if (IgualCI(CampoDevuelto, QStringLiteral("CODIGO"))) {
                    QString v = Busca(QStringLiteral("TA_CCOSTO"), QStringLiteral("CODIGO"), codigo, &hay);
                    // CODIGO is looked up among the cost centres first and only then among the
                    // accounts.
                    if (!hay) v = Busca(QStringLiteral("MA_CUENTAS"), QStringLiteral("CODIGO"), codigo, &hay);
                    ValorDevuelto = v;
                }
            } else {
                // Nodes are walked in insertion order, the root included. Family and CODIGO codes
                // are added trimmed, without a lookup. Positions are added only when found.
                if (!Valores) Valores = std::make_shared<QStringList>();
                for (int n = 0; n < modelo_->Cantidad(); ++n) {
                    if (!modelo_->Marcada(n)) continue;
                    const QString codigo = modelo_->Codigo(n);
                    if (IgualCI(CampoDevuelto, QStringLiteral("IDFAMILIA")) ||
                        IgualCI(CampoDevuelto, QStringLiteral("CODIGO"))) {
                        Valores->append(TrimBlancos(codigo));
                    } else if (IgualCI(CampoDevuelto, QStringLiteral("IDPOSICION"))) {
                        const QString v =
                            Busca(QStringLiteral("MA_POSICIONES"), QStringLiteral("IDPOSICION"), codigo, &hay);
                        if (hay) Valores->append(v);
                    }
                }
            }
            hide();
        },
        [](const ErrorRegistro& e) { return ManejaError(e, {}, QStringLiteral("CmdAceptar_Click")); });
}

// Valores becomes null; CmdAceptar_Click creates a new list when it needs one.
void Lib_FrmCons3Tree::CmdCancelar_Click() {
    ValorDevuelto = QString(QLatin1String(""));
    CmpsDevueltos.reset();
    Valores.reset();
    hide();
}

// Escape and closing the window count as Cancelar.
void Lib_FrmCons3Tree::reject() { CmdCancelar_Click(); }

// Rebuilds from the current SQL, so an F5 filter stays applied.
void Lib_FrmCons3Tree::CmdNueva_Click() { Form_Load(); }

void Lib_FrmCons3Tree::unload() {
    modelo_->Reinicia();
    cargada_ = false;
}

// A key press is eaten only when CmbSearch_KeyDown used it; other keys reach the box. A double
// click anywhere in the tree's viewport accepts the current selection.
bool Lib_FrmCons3Tree::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress && (objeto == CmbSearch || objeto == CmbSearch->lineEdit())) {
        auto* ke = static_cast<QKeyEvent*>(evento);
        if (CmbSearch_KeyDown(0, ke->key())) return true;
    } else if (evento->type() == QEvent::MouseButtonDblClick && objeto == TreeV->viewport()) {
        CmdAceptar_Click();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}
