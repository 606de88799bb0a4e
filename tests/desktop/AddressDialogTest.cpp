#include "AddressDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The dialog takes only what plays as a stream, and says why it refuses
// the rest once something is typed.
TEST(AddressDialog, OkOnlyForAStreamsAddress)
{
    int Argc = 1;
    char Name[] = "desktop_tests";
    char* Argv[] = {Name, nullptr};
    QApplication Application(Argc, Argv);
    const TAddressDialogTexts Texts{"Open address", "Address:", "Only http:// and https:// addresses."};
    TAddressDialog Dialog(nullptr, Texts, "");
    auto* Edit = Dialog.findChild<QLineEdit*>();
    auto* Ok = Dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QLabel* Refused = nullptr;
    for (QLabel* Label : Dialog.findChildren<QLabel*>())
        if (Label->text().startsWith("Only"))
            Refused = Label;
    ASSERT_TRUE(Edit && Ok && Refused);
    struct TCase {
        const char* Typed;
        bool Accepted;
        const char* Address;
    };
    const TCase Cases[] = {
        {"", false, ""},
        {"  https://example.org/live.m3u8  ", true, "https://example.org/live.m3u8"},
        {"HTTP://127.0.0.1:8000/", true, "HTTP://127.0.0.1:8000/"},
        {"/home/user/film.avi", false, "/home/user/film.avi"},
        {"ftp://example.org/a.mp3", false, "ftp://example.org/a.mp3"},
        {"http://", false, "http://"},
    };
    for (const TCase& Case : Cases) {
        Edit->setText(QString::fromUtf8(Case.Typed));
        EXPECT_EQ(Ok->isEnabled(), Case.Accepted) << Case.Typed;
        EXPECT_EQ(Dialog.Acceptable(), Case.Accepted) << Case.Typed;
        EXPECT_EQ(Dialog.Address(), Case.Address) << Case.Typed;
        // isHidden: the dialog itself is never shown here.
        EXPECT_EQ(Refused->isHidden(), Case.Accepted || Dialog.Address().empty()) << Case.Typed;
    }
    // The address it opens with (one copied) is taken at once.
    TAddressDialog Filled(nullptr, Texts, "http://127.0.0.1:9/radio");
    EXPECT_TRUE(Filled.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
}

}  // namespace
