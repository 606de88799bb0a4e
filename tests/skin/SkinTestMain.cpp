// The skin tests' own entry: widgets need one application object, and it
// must be gone before the toolkit's own statics are torn down at exit.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int Argc, char** Argv)
{
    // Widget tests run on the offscreen platform, also when listed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication App(Argc, Argv);
    testing::InitGoogleTest(&Argc, Argv);
    return RUN_ALL_TESTS();
}
