#include "app/OstrelaApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "alarm/AlarmForm.h"
#include "alarm/Form4.h"
#include "alarm/SoundTable.h"
#include "app/Module1.h"
#include "app/frmtemperature.h"
#include "reference/Form1.h"
#include "shared/OptionButtons.h"
#include "vovoviz/Form3.h"

OstrelaApp::OstrelaApp(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

OstrelaApp::~OstrelaApp() {
  // Panels refer to each other; the settings panel goes first.
  form3_.reset();
  form4_.reset();
  form1_.reset();
  form2_.reset();
  main_.reset();
}

void OstrelaApp::start() {
  main_ = std::make_unique<frmtemperature>(state, services_.messages, static_cast<MainPanelHost&>(*this));
  loadForm1();
  main_->load();
  form4_ = std::make_unique<Form4>(state, services_.messages, static_cast<AlarmHost&>(*this), services_.clock,
                                   services_.alertPlayer, services_.testPlayer, services_.mail,
                                   services_.paths.soundDir);
  form3_ =
      std::make_unique<Form3>(state, services_.messages, static_cast<MonitorHost&>(*this), services_.clock,
                              *form4_, services_.ports, services_.paths.programDir, services_.conversionWait);
  form3_->describePorts(services_.portDescriptions);
  form3_->load(services_.paths.startupDir);
  form4_->load();
  state.TaskBarMode = 0;
  writeSoundFiles();
  makeChartsDir();
}

void OstrelaApp::writeSoundFiles() {
  for (int index : sounds::StartupOrder) {
    const AlarmSound& sound = sounds::ByListIndex[index];
    LoadDataIntoFile(QString::fromLatin1(sound.resource),
                     sounds::fileForIndex(services_.paths.soundDir, index));
  }
}

QString OstrelaApp::chartsDir() const {
  return AppPaths::withSlash(services_.paths.programDir) + QStringLiteral("Charts");
}

void OstrelaApp::makeChartsDir() {
  if (!services_.paths.programDir.isEmpty()) QDir().mkpath(chartsDir());
}

void OstrelaApp::loadForm1() {
  form1_ = std::make_unique<Form1>(state, static_cast<PresetHost&>(*this));
  // A closed reference window is let go; the next "List" loads a new one.
  connect(form1_.get(), &Form1::unloaded, this, [this] { form1_.release()->deleteLater(); });
  form1_->load();
}

void OstrelaApp::showPresets() {
  if (!form1_) loadForm1();
  form1_->show();
  form1_->raise();
  form1_->activateWindow();
  state.PresetsShown = 1;
}

void OstrelaApp::showAbout() {
  if (!form2_) {
    form2_ = std::make_unique<Form2>(services_.openUrl);
    connect(form2_.get(), &Form2::unloaded, this, [this] { form2_.release()->deleteLater(); });
    form2_->load();
  }
  form2_->show();
  form2_->raise();
  form2_->activateWindow();
}

void OstrelaApp::deselectPreset() {
  if (form1_) form1_->deselectPreset();
}

void OstrelaApp::setMainFromText(const QString& text) { main_->Text1->setText(text); }
void OstrelaApp::pressFarCmnd() { main_->FarCmnd(); }
void OstrelaApp::pressCelCmnd() { main_->CelCmnd(); }

void OstrelaApp::showChart() {}

void OstrelaApp::showVovovizingSettings() {
  form3_->stopMonitoring();
  state.ClientConnected = false;
  setStatus(QString());
  form3_->show();
  form3_->raise();
  form3_->activateWindow();
  if (Form3::isTicked(form3_->Check2) && Form3::isTicked(form3_->ChkRemMon) && form3_->OpClient->isChecked())
    form3_->Check2->setChecked(false);
  setAlarmLabel(form4_->Check1->isChecked() ? QStringLiteral("Alarm Set") : QStringLiteral("Alarm Not Set"));
}

void OstrelaApp::unloadProgram() {
  if (unloaded_) return;
  unloaded_ = true;
  deselectOption(form3_->OpClient);
  form3_->unload();
  form3_->hide();
  if (form2_) form2_->close();
  form4_->Timer1().stop();
  form4_->unload();
  form4_->hide();
  if (form1_) form1_->unload();
  main_->hide();
  emit finished();
}

QString OstrelaApp::mainFromText() const { return main_->Text1->text(); }
QString OstrelaApp::mainToText() const { return main_->Text2->text(); }
bool OstrelaApp::mainFahrenheitInput() const { return main_->Option1->isChecked(); }
QString OstrelaApp::thermometerTitle() const { return form3_ ? form3_->TitleTxt->text() : QString(); }
void OstrelaApp::setAlarmLabel(const QString& text) {
  if (form3_) form3_->AlarmLbl->setText(text);
}
QString OstrelaApp::mainDecimalsText() const { return main_->Combo1->currentText(); }

void OstrelaApp::showReading(const QString& text) {
  main_->Text1->setText(text);
  main_->Text1->selectAll();
  main_->Command1_Click();
}

void OstrelaApp::setStatus(const QString& text) { main_->ProgressLbl->setText(text); }
void OstrelaApp::setTitleLabel(const QString& text) { main_->TitLbl->setText(text); }
void OstrelaApp::addChartPoint() {}
void OstrelaApp::updateTaskBarCaption() {}
