/*
 * Drives the window through its widgets: a written settings file sets the start state, one more
 * size is ticked, all files are selected and converted, and the settings are read back at the end.
 * Widgets are looked up by object name, so those names must match the window's.
 */
#include "QuendleWindow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <engine/svg/EngineStartup.h>
#include <memory>

#include "GuiTest.h"
#include "apps/IniFile.h"
#include "apps/ui/FileListView.h"
#include "apps/ui/ShellDirDialog.h"
#include "quendle/SvgToIcon.h"

namespace quendle {
namespace {

using apps::ui::testing_support::TLogPaintWatcher;

class QuendleWindowTest : public apps::ui::testing_support::TWindowTest {
protected:
  static void SetUpTestSuite() { engine::svg::InitEngine(); }
  void SetUp() override { PrepareWindowTest(QStringLiteral("quendle"), QStringLiteral("art")); }
};

TEST_F(QuendleWindowTest, ConvertsABatchWithTheTickedSizesAndKeepsThem) {
  constexpr int kFiles = 200;
  apps::ui::testing_support::WriteSvgFiles(fSource, kFiles);
  // 17: 32x32 and 256x256 only.
  WriteSettings("[Config]\nLastDir=" + fSource.toStdString() + "\nSizes=17\n");
  {
    // Lives in an inner scope, so that the window is gone before its settings are read.
    auto window = std::make_unique<TQuendleWindow>(fContext);
    window->show();
    // 17 = 1 + 16, the bits of 32 and 256.
    for (const int size : IconSizes) {
      EXPECT_EQ(Child<QCheckBox>(window.get(), QStringLiteral("cbSize%1").arg(size))->isChecked(),
                size == 32 || size == 256)
          << size;
    }
    Child<QCheckBox>(window.get(), QStringLiteral("cbSize48"))->setChecked(true);
    Child<QPushButton>(window.get(), QStringLiteral("bbSelectAll"))->click();
    auto* log = Child<QPlainTextEdit>(window.get(), QStringLiteral("meStatus"));
    // Set up before the click, because the whole batch runs inside click() and the log is complete
    // when it returns.
    TLogPaintWatcher watcher(log, kFiles);
    Child<QPushButton>(window.get(), QStringLiteral("bbConvert"))->click();

    const QStringList lines = log->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), kFiles);
    EXPECT_EQ(lines[0], QStringLiteral("Creating icon from : a000.svg (32,48,256) => Done"));
    EXPECT_GT(watcher.PartialPaints(), 0) << "the log was not repainted during the batch";
    EXPECT_TRUE(QFile::exists(fSource + QStringLiteral("/ico/a199.ico")));
  }
  apps::TIniFile ini;
  ini.Load(fContext.IniName.toStdString());
  // Ticking 48 added bit 2 to the stored 17, giving 19.
  EXPECT_EQ(ini.ReadInteger("Config", "Sizes", 0), 1 + 2 + 16);
  // The settings named no destination, so this is the default, stored and also put first in the
  // history.
  EXPECT_EQ(ini.ReadString("Config", "LastDest", ""), "ico");
  EXPECT_EQ(ini.ReadString("IcoDirs", "History0", ""), "ico");
}

}  // namespace
}  // namespace quendle
