/*
 * Builds the address dialog: a prompt, a line edit, a refusal note, and OK and Cancel buttons.
 * Check runs again on every edit and enables OK only for text that IsStreamAddress accepts.
 * AskStreamAddress shows the dialog modally and returns the trimmed address, or empty when the
 * dialog is cancelled or the text is not acceptable.
 */
#include "AddressDialog.h"

#include "Paths.h"
#include "TextStream.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TAddressDialog::TAddressDialog(QWidget* Parent, const TAddressDialogTexts& Texts, const std::string& Initial)
    : QDialog(Parent)
{
    setWindowTitle(QString::fromStdString(Texts.Caption));
    setObjectName(QStringLiteral("OpenAddress"));
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(new QLabel(QString::fromStdString(Texts.Prompt), this));
    FEdit = new QLineEdit(QString::fromStdString(Initial), this);
    FEdit->setMinimumWidth(420);
    FEdit->setPlaceholderText(QStringLiteral("https://"));
    Layout->addWidget(FEdit);
    FRefused = new QLabel(QString::fromStdString(Texts.Refused), this);
    FRefused->setWordWrap(true);
    Layout->addWidget(FRefused);
    FButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Layout->addWidget(FButtons);
    connect(FButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(FButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FEdit, &QLineEdit::textChanged, this, [this] { Check(); });
    // Runs once before the dialog shows, so OK and the note already match the initial text.
    Check();
    // With the initial text selected, typing replaces it at once.
    FEdit->selectAll();
    FEdit->setFocus();
}

std::string TAddressDialog::Address() const
{
    return TrimText(FEdit->text().toStdString());
}

bool TAddressDialog::Acceptable() const
{
    return IsStreamAddress(Address());
}

void TAddressDialog::Check()
{
    const bool Ok = Acceptable();
    FButtons->button(QDialogButtonBox::Ok)->setEnabled(Ok);
    // An empty line is no mistake yet.
    FRefused->setVisible(!Ok && !Address().empty());
}

std::string AskStreamAddress(const TAddressDialogTexts& Texts, const std::string& Initial)
{
    TAddressDialog Dialog(QApplication::activeWindow(), Texts, Initial);
    // Acceptable is checked again after exec, so only an address that passes IsStreamAddress is
    // returned.
    if (Dialog.exec() != QDialog::Accepted || !Dialog.Acceptable())
        return {};
    return Dialog.Address();
}
