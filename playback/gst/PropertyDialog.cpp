/*
 * Builds a form from one element's property specs and writes the edited values back to it. For
 * each property that can be read, written and changed after construction, the constructor reads
 * the current value and picks an editor by its type: check box, spin box, text line, choice list,
 * or a label that cannot be edited. Each row keeps the spec, its editor and whether it can be
 * edited. Apply walks the rows again, builds a value of the property's type from each editor and
 * writes it only where it differs from the element's value at that moment. accept runs Apply
 * before closing, so Cancel writes nothing, and the dialog holds its own reference on the element
 * from construction to destruction.
 */
#include "PropertyDialog.h"

#include "GstHandles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>
#include <cstring>

namespace {

// Wraps a GValue set up for one type and unset when it goes out of scope, on every path through
// the loops below; copying is deleted so one value is never unset twice.
struct TValue {
    GValue V = G_VALUE_INIT;
    explicit TValue(GType Type) { g_value_init(&V, Type); }
    ~TValue() { g_value_unset(&V); }
    TValue(const TValue&) = delete;
    TValue& operator=(const TValue&) = delete;
};

// Expects a fundamental type: the constructor passes G_TYPE_FUNDAMENTAL(Type), so a type derived
// from one of these counts as a whole number too.
bool IsWholeNumber(GType Type)
{
    return Type == G_TYPE_INT || Type == G_TYPE_UINT || Type == G_TYPE_LONG || Type == G_TYPE_ULONG
        || Type == G_TYPE_INT64 || Type == G_TYPE_UINT64 || Type == G_TYPE_CHAR || Type == G_TYPE_UCHAR;
}

// Whole numbers travel as long double so 64-bit ranges keep their limits.
void WholeRange(GParamSpec* Spec, long double& Min, long double& Max)
{
    // Each spec kind carries its own limits; a guint spec with maximum 4294967295, for example, is
    // too wide for a QSpinBox and later gets a text line instead.
    if (G_IS_PARAM_SPEC_INT(Spec)) {
        Min = G_PARAM_SPEC_INT(Spec)->minimum;
        Max = G_PARAM_SPEC_INT(Spec)->maximum;
    } else if (G_IS_PARAM_SPEC_UINT(Spec)) {
        Min = G_PARAM_SPEC_UINT(Spec)->minimum;
        Max = G_PARAM_SPEC_UINT(Spec)->maximum;
    } else if (G_IS_PARAM_SPEC_LONG(Spec)) {
        Min = G_PARAM_SPEC_LONG(Spec)->minimum;
        Max = G_PARAM_SPEC_LONG(Spec)->maximum;
    } else if (G_IS_PARAM_SPEC_ULONG(Spec)) {
        Min = G_PARAM_SPEC_ULONG(Spec)->minimum;
        Max = G_PARAM_SPEC_ULONG(Spec)->maximum;
    } else if (G_IS_PARAM_SPEC_INT64(Spec)) {
        Min = G_PARAM_SPEC_INT64(Spec)->minimum;
        Max = G_PARAM_SPEC_INT64(Spec)->maximum;
    } else if (G_IS_PARAM_SPEC_UINT64(Spec)) {
        Min = G_PARAM_SPEC_UINT64(Spec)->minimum;
        Max = G_PARAM_SPEC_UINT64(Spec)->maximum;
    } else if (G_IS_PARAM_SPEC_CHAR(Spec)) {
        Min = G_PARAM_SPEC_CHAR(Spec)->minimum;
        Max = G_PARAM_SPEC_CHAR(Spec)->maximum;
    } else if (G_IS_PARAM_SPEC_UCHAR(Spec)) {
        Min = G_PARAM_SPEC_UCHAR(Spec)->minimum;
        Max = G_PARAM_SPEC_UCHAR(Spec)->maximum;
    } else {
        // A spec of none of these kinds gets the widest span, so only the parsing of the typed
        // text limits the value.
        Min = LLONG_MIN;
        Max = static_cast<long double>(ULLONG_MAX);
    }
}

long double WholeOf(const GValue& V)
{
    // Switches on the fundamental type, so values of derived types read as their base; any other
    // type reads as 0.
    switch (G_TYPE_FUNDAMENTAL(G_VALUE_TYPE(&V))) {
    case G_TYPE_INT:
        return g_value_get_int(&V);
    case G_TYPE_UINT:
        return g_value_get_uint(&V);
    case G_TYPE_LONG:
        return g_value_get_long(&V);
    case G_TYPE_ULONG:
        return g_value_get_ulong(&V);
    case G_TYPE_INT64:
        return g_value_get_int64(&V);
    case G_TYPE_UINT64:
        return g_value_get_uint64(&V);
    case G_TYPE_CHAR:
        return g_value_get_schar(&V);
    case G_TYPE_UCHAR:
        return g_value_get_uchar(&V);
    default:
        return 0;
    }
}

void SetWhole(GValue& V, long double Number)
{
    // Number has already been held to the property's limits, by the spin box range or by the check
    // in Apply, so each cast receives a value the target type can hold; other types leave V
    // untouched.
    switch (G_TYPE_FUNDAMENTAL(G_VALUE_TYPE(&V))) {
    case G_TYPE_INT:
        g_value_set_int(&V, static_cast<gint>(Number));
        break;
    case G_TYPE_UINT:
        g_value_set_uint(&V, static_cast<guint>(Number));
        break;
    case G_TYPE_LONG:
        g_value_set_long(&V, static_cast<glong>(Number));
        break;
    case G_TYPE_ULONG:
        g_value_set_ulong(&V, static_cast<gulong>(Number));
        break;
    case G_TYPE_INT64:
        g_value_set_int64(&V, static_cast<gint64>(Number));
        break;
    case G_TYPE_UINT64:
        g_value_set_uint64(&V, static_cast<guint64>(Number));
        break;
    case G_TYPE_CHAR:
        g_value_set_schar(&V, static_cast<gint8>(Number));
        break;
    case G_TYPE_UCHAR:
        g_value_set_uchar(&V, static_cast<guchar>(Number));
        break;
    default:
        break;
    }
}

// A text property left empty stays unset rather than becoming "".
bool SameValue(const GValue& A, const GValue& B)
{
    // A null string and an empty one compare equal, so leaving an unset text property empty writes
    // nothing; all other types use GStreamer's own comparison.
    if (G_VALUE_TYPE(&A) == G_TYPE_STRING) {
        const gchar* First = g_value_get_string(&A);
        const gchar* Second = g_value_get_string(&B);
        return std::strcmp(First ? First : "", Second ? Second : "") == 0;
    }
    return gst_value_compare(&A, &B) == GST_VALUE_EQUAL;
}

QString Serialized(const GValue& V)
{
    // "?" stands in for a value GStreamer cannot turn into text.
    TGCharPtr Text(gst_value_serialize(&V));
    return Text ? QString::fromUtf8(Text.get()) : QStringLiteral("?");
}

}  // namespace

TPropertyDialog::TPropertyDialog(GstElement* Element, QWidget* Parent) : QDialog(Parent), FElement(Element)
{
    // This reference is released in the destructor, so the element stays valid for as long as the
    // dialog is open.
    gst_object_ref(FElement);
    setWindowTitle(QStringLiteral("DS Filter"));
    auto* Outer = new QVBoxLayout(this);
    TGCharPtr ElementName(gst_object_get_name(GST_OBJECT(FElement)));
    Outer->addWidget(new QLabel(QString::fromUtf8(ElementName ? ElementName.get() : "") + QStringLiteral(" (")
                                + QString::fromStdString(FactoryName(FElement)) + QStringLiteral(")")));

    auto* Page = new QWidget;
    auto* Form = new QFormLayout(Page);
    guint Count = 0;
    // The returned array is freed with g_free after the loop; the specs it points to belong to the
    // class and stay valid, which is why rows can keep them.
    GParamSpec** Specs = g_object_class_list_properties(G_OBJECT_GET_CLASS(FElement), &Count);
    for (guint I = 0; I < Count; ++I) {
        GParamSpec* Spec = Specs[I];
        const GParamFlags Flags = Spec->flags;
        // Only properties that can be both read and changed after construction get a row.
        if (!(Flags & G_PARAM_READABLE) || !(Flags & G_PARAM_WRITABLE) || (Flags & G_PARAM_CONSTRUCT_ONLY))
            continue;
        const GType Type = G_PARAM_SPEC_VALUE_TYPE(Spec);
        TValue Current(Type);
        g_object_get_property(G_OBJECT(FElement), Spec->name, &Current.V);
        QWidget* Editor = nullptr;
        bool Editable = true;
        if (Type == G_TYPE_BOOLEAN) {
            auto* Box = new QCheckBox;
            Box->setChecked(g_value_get_boolean(&Current.V));
            Editor = Box;
        } else if (IsWholeNumber(G_TYPE_FUNDAMENTAL(Type))) {
            long double Min, Max;
            WholeRange(Spec, Min, Max);
            // Ranges that fit an int get a spin box; wider ones, such as 64-bit limits, fall to a
            // text line holding the serialized value.
            if (Min >= INT_MIN && Max <= INT_MAX) {
                auto* Box = new QSpinBox;
                Box->setRange(static_cast<int>(Min), static_cast<int>(Max));
                Box->setValue(static_cast<int>(WholeOf(Current.V)));
                Editor = Box;
            } else {
                // Beyond the spin box's range: typed as text, checked on OK.
                auto* Line = new QLineEdit(Serialized(Current.V));
                Editor = Line;
            }
        } else if (Type == G_TYPE_DOUBLE || Type == G_TYPE_FLOAT) {
            auto* Box = new QDoubleSpinBox;
            Box->setDecimals(4);
            if (G_IS_PARAM_SPEC_DOUBLE(Spec))
                Box->setRange(G_PARAM_SPEC_DOUBLE(Spec)->minimum, G_PARAM_SPEC_DOUBLE(Spec)->maximum);
            else
                Box->setRange(G_PARAM_SPEC_FLOAT(Spec)->minimum, G_PARAM_SPEC_FLOAT(Spec)->maximum);
            // A float property is shown by widening it to double and is narrowed again in Apply.
            Box->setValue(Type == G_TYPE_DOUBLE ? g_value_get_double(&Current.V) : g_value_get_float(&Current.V));
            Editor = Box;
        } else if (Type == G_TYPE_STRING) {
            const gchar* Text = g_value_get_string(&Current.V);
            Editor = new QLineEdit(QString::fromUtf8(Text ? Text : ""));
        } else if (G_TYPE_IS_ENUM(Type)) {
            auto* Box = new QComboBox;
            GEnumClass* Enum = G_PARAM_SPEC_ENUM(Spec)->enum_class;
            // Each item stores the enum's numeric value as data, which Apply reads back at 639;
            // the item matching the current value is selected.
            for (guint V = 0; V < Enum->n_values; ++V) {
                Box->addItem(QString::fromUtf8(Enum->values[V].value_nick), Enum->values[V].value);
                if (Enum->values[V].value == g_value_get_enum(&Current.V))
                    Box->setCurrentIndex(static_cast<int>(V));
            }
            Editor = Box;
        } else {
            // Any other kind is shown as text only; its row is kept but Apply skips it.
            Editor = new QLabel(Serialized(Current.V));
            Editable = false;
        }
        Editor->setObjectName(QString::fromUtf8(Spec->name));
        Editor->setToolTip(QString::fromUtf8(g_param_spec_get_blurb(Spec) ? g_param_spec_get_blurb(Spec) : ""));
        Form->addRow(QString::fromUtf8(Spec->name), Editor);
        FRows.push_back({Spec, Editor, Editable});
    }
    g_free(Specs);

    auto* Scroll = new QScrollArea;
    Scroll->setWidget(Page);
    Scroll->setWidgetResizable(true);
    Outer->addWidget(Scroll);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TPropertyDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TPropertyDialog::reject);
    Outer->addWidget(Buttons);
    resize(420, 480);
}

TPropertyDialog::~TPropertyDialog() { gst_object_unref(FElement); }

// A linear search over the rows by spec name; it returns null for properties skipped at 543 or
// absent from the element.
QWidget* TPropertyDialog::Editor(const char* Property) const
{
    for (const TRow& Row : FRows)
        if (std::strcmp(Row.Spec->name, Property) == 0)
            return Row.Editor;
    return nullptr;
}

void TPropertyDialog::Apply()
{
    for (const TRow& Row : FRows) {
        if (!Row.Editable)
            continue;
        const GType Type = G_PARAM_SPEC_VALUE_TYPE(Row.Spec);
        TValue Current(Type);
        // Read again here rather than at construction, so the comparison at 658 is made against
        // what the element holds now.
        g_object_get_property(G_OBJECT(FElement), Row.Spec->name, &Current.V);
        TValue Edited(Type);
        // The editor's class decides how the value is rebuilt; a label never reaches this point,
        // because rows that cannot be edited are skipped above.
        if (auto* Box = qobject_cast<QCheckBox*>(Row.Editor)) {
            g_value_set_boolean(&Edited.V, Box->isChecked());
        } else if (auto* Spin = qobject_cast<QSpinBox*>(Row.Editor)) {
            SetWhole(Edited.V, Spin->value());
        } else if (auto* Real = qobject_cast<QDoubleSpinBox*>(Row.Editor)) {
            if (Type == G_TYPE_DOUBLE)
                g_value_set_double(&Edited.V, Real->value());
            else
                g_value_set_float(&Edited.V, static_cast<float>(Real->value()));
        } else if (auto* Choice = qobject_cast<QComboBox*>(Row.Editor)) {
            g_value_set_enum(&Edited.V, Choice->currentData().toInt());
        } else if (auto* Line = qobject_cast<QLineEdit*>(Row.Editor)) {
            const QByteArray Text = Line->text().toUtf8();
            if (Type == G_TYPE_STRING) {
                g_value_set_string(&Edited.V, Text.constData());
            } else {
                // A whole number typed as text: only a valid one in range.
                bool Ok = false;
                // A leading minus selects the signed parser and anything else the unsigned one, so
                // "-5" and "18446744073709551615" both parse; text that fails to parse or falls
                // outside the spec's limits leaves the property as it is.
                const long double Number = Text.startsWith('-') ? static_cast<long double>(Line->text().toLongLong(&Ok))
                                                                : static_cast<long double>(Line->text().toULongLong(&Ok));
                long double Min, Max;
                WholeRange(Row.Spec, Min, Max);
                if (!Ok || Number < Min || Number > Max)
                    continue;
                SetWhole(Edited.V, Number);
            }
        } else {
            continue;
        }
        // Only changed values are written, so untouched properties are not set again.
        if (!SameValue(Current.V, Edited.V))
            g_object_set_property(G_OBJECT(FElement), Row.Spec->name, &Edited.V);
    }
}

// Writes the edits before the dialog closes; reject closes without writing.
void TPropertyDialog::accept()
{
    Apply();
    QDialog::accept();
}
