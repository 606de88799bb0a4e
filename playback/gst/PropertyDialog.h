// The settings dialog of one element of a playing graph: every property
// that can be read and written, with an editor for truth values, whole
// and real numbers, texts and choices; other kinds are shown but not
// edited. Changed values are written to the element on OK.
#pragma once

#include <QDialog>

#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GParamSpec GParamSpec;

class TPropertyDialog : public QDialog {
public:
    explicit TPropertyDialog(GstElement* Element, QWidget* Parent = nullptr);
    ~TPropertyDialog() override;

    // The editor of a property; null for one the dialog does not list.
    QWidget* Editor(const char* Property) const;
    // Writes every edited value that differs from the element's own.
    void Apply();

    void accept() override;

private:
    struct TRow {
        GParamSpec* Spec;
        QWidget* Editor;
        bool Editable;
    };
    GstElement* FElement;
    std::vector<TRow> FRows;
};
