/*
 * Runs every Google Test case inside one QApplication, offscreen unless QT_QPA_PLATFORM is already
 * set, under a US English locale and the program's name.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Ostrela"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
