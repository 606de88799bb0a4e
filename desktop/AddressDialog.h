// The "Open address" dialog: one line for the address of a network stream
// (a film, an HLS playlist, an internet radio). It accepts only what the
// player can open as a stream, so a path or a mistyped scheme never reaches
// the playlist; nothing is connected to while it shows.
#pragma once

#include <QDialog>

#include <string>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

struct TAddressDialogTexts {
    std::string Caption;
    std::string Prompt;
    // Shown under the line while it holds something that is no address.
    std::string Refused;
};

class TAddressDialog : public QDialog {
public:
    TAddressDialog(QWidget* Parent, const TAddressDialogTexts& Texts, const std::string& Initial);
    // The address typed, without blanks around it.
    std::string Address() const;
    bool Acceptable() const;

private:
    void Check();

    QLineEdit* FEdit;
    QLabel* FRefused;
    QDialogButtonBox* FButtons;
};

// Shows the dialog over the active window; the address chosen, empty when
// cancelled. Initial fills the line (the clipboard's address, if it holds one).
std::string AskStreamAddress(const TAddressDialogTexts& Texts, const std::string& Initial);
