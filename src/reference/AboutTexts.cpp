/*
 * Builds the About window's texts as fresh plain strings on each call, with no shared state.
 * overviewText and handyTipsText assemble their paragraphs from literals through the paragraphs
 * helper, which puts one empty line between paragraphs. Inside the overview, the feature bullets
 * are joined by a single CR LF, so they read as one block. Unit labels are made by joining the
 * shared degree sign with C or F. versionCaption returns a fixed caption, and contactAddress
 * returns the build-time macro, with a built-in default when the build defines none.
 */
#include "reference/AboutTexts.h"

#include <QStringList>

#ifndef OSTRELA_CONTACT_ADDRESS
// This default applies only when the build leaves OSTRELA_CONTACT_ADDRESS undefined, because the
// #ifndef guard lets a build setting take precedence.
#define OSTRELA_CONTACT_ADDRESS "ostrela@example.com"
#endif

namespace reference {

namespace {

// This is the one line break used by every text here. AboutWindow::showText turns each CR LF into
// LF before display, so any other break style would reach the text box unchanged.
const QString Crlf = QStringLiteral("\r\n");
// This is U+00B0 written as an escape, so the source stays ASCII. It is never shown alone, only
// joined with C or F to form a unit label.
const QString Degree = QStringLiteral("\u00B0");

// Joining with two CR LF pairs leaves exactly one empty line between paragraphs. For example,
// {"A", "B"} gives "A\r\n\r\nB", with no break after the last part; an empty list gives an empty
// string.
QString paragraphs(const QStringList& parts) { return parts.join(Crlf + Crlf); }

}  // namespace

// Produces a heading, an introduction, and then the sensor feature list as its final paragraph.
QString overviewText() {
  // Each bullet starts with "*", and the order here is the order shown. The list is joined with
  // single CR LF breaks at the end of overviewText, so the bullets have no empty lines between
  // them.
  const QStringList features = {
      QStringLiteral("*Select any of three refresh rates for temperature monitoring"),
      QStringLiteral("*Alert events on Max/Min thresholds exceeding"),
      QStringLiteral("*Pop-up audio/visual alert box on screen"),
      QStringLiteral("*Automatically send email - on thresholds exceeding, and on returning to normal"),
      QStringLiteral("*Optional user-set delay before alert occurs when thresholds exceed"),
      QStringLiteral("*Log Files creation - all monitored events, and user responses to alarms, are logged"),
      QStringLiteral("*Dynamic charting and display of temperature over time, with auto-adjustment of scales "
                     "to effectively display small temperature variations"),
      QStringLiteral("*Switch from ") + Degree + QStringLiteral("C to ") + Degree +
          QStringLiteral("F or vice-versa at any stage - all chart scales and results automatically adjust"),
      QStringLiteral("*Set the application as either client or server - allowing you to monitor multiple "
                     "thermometers at different locations from the one PC, or monitor one thermometer from "
                     "many PCs at different locations"),
      QStringLiteral(
          "*Meaningful connection status indicator - tells you the status of communication between "
          "the application and Ostrela sensor, and between client and server instances of the "
          "application"),
  };
  // The already-joined feature block is passed as the last part. It therefore follows the sentence
  // ending in a colon, separated from it by one empty line like any other paragraph.
  return paragraphs({
      QStringLiteral("Overview"),
      QStringLiteral(
          "Welcome to Ostrela Vovoviz. An all-in-one interactive temperature conversion and display "
          "utility, and powerful temperature monitoring and alerting system!"),
      QStringLiteral(
          "Type a temperature and press 'Convert': the thermometer's scales adjust to the range of "
          "the values and the 'mercury' jumps to the result. You can also drag the 'mercury' up "
          "and down, and watch the 'from' and 'to' values scroll in the decimal places you have "
          "chosen."),
      QStringLiteral(
          "There is also a list of 'Useful Temperatures' arranged in categories - you simply click on "
          "a topic and the 'mercury' rises or falls to the result."),
      QStringLiteral("If you have the Ostrela Sensor, plug it into the serial port of the PC, and all these "
                     "features become available to you:"),
      features.join(Crlf),
  });
}

// The tips are numbered by hand inside the literals. Inserting or removing one means renumbering
// every tip after it, since nothing counts them.
QString handyTipsText() {
  // Both labels are built once and reused in tips 1, 2 and 5. C is the degree sign followed by
  // "C", and F is the same with "F".
  const QString C = Degree + QStringLiteral("C");
  const QString F = Degree + QStringLiteral("F");
  // The first element is the heading, and each tip after it becomes its own paragraph. A tip split
  // over several literals and labels is still one element, because + binds before the list is
  // formed.
  return paragraphs({
      QStringLiteral("Handy Tips"),
      QStringLiteral("1. When the program first starts, the thermometer graphic on the main panel is blank. "
                     "Drag the 'mercury' or press 'Convert' (which by default converts 0 ") +
          F + QStringLiteral(") to bring it to life."),
      QStringLiteral("2. Switch the conversion direction between '") + C + QStringLiteral(" to ") + F +
          QStringLiteral("' and '") + F + QStringLiteral(" to ") + C +
          QStringLiteral("' and then drag the 'mercury': the left (reference) scale and the conversions on "
                         "the right scale change accordingly."),
      QStringLiteral(
          "3. Enter a value in the 'from' (first) field and press 'Convert': the conversion appears "
          "in the 'to' (second) field and on the graphic, and the 'from' value is highlighted, "
          "ready to be typed over. Dragging removes the highlighting; pressing 'Convert' "
          "highlights it again."),
      QStringLiteral(
          "4. The chosen decimal places apply only to the 'from' and 'to' fields, not to the values "
          "drawn on the graphic. Choosing a number of decimal places turns the drop-down box red "
          "until you press 'Convert', which applies the choice and removes the red."),
      QStringLiteral(
          "5. The 'List' button opens the 'Useful Temperatures': categories on the left, sub-topics "
          "on the right. Click a sub-topic to see its ") +
          C + QStringLiteral(" and ") + F + QStringLiteral(" values in the fields and on the graphic."),
      QStringLiteral("6. The 'Mode' button opens the Vovovizing Settings panel. There you label the "
                     "thermometer, choose the serial port and the refresh rate (by default the first serial "
                     "port and 1 second), and choose local monitoring or server. Client mode - the 'Remote "
                     "Vovovizing' section: the client option, the server's IP address or PC name, and the "
                     "'Enable' tick box - needs no local sensor: when you close the panel, a client receives "
                     "and shows the server's data in the server's units and refresh rate. The panel also "
                     "chooses logging to one master file or to separate files."),
      QStringLiteral("7. The 'Alarm Menu' button of the Vovovizing Settings panel opens the Alarm Settings "
                     "panel: upper and lower thresholds, an optional delay of up to 999 seconds, and the "
                     "alarm sound. The pop-up alert flashes the exceeded threshold and loops the sound until "
                     "the temperature returns to normal or you close it; after that it does not appear again "
                     "until the temperature has first returned to normal and then crossed a threshold "
                     "again."),
      QStringLiteral(
          "8. E-mail alerts: fill in the 'Email Alert' section - the 'From' and 'To' addresses (up "
          "to 10 'To' addresses separated by commas) - and tick 'Enable'. The program tries to "
          "find the SMTP host itself with a DNS mail-exchanger query and fills it in; you may "
          "enter it yourself. An SMTP server that requires authentication needs the 'Requires' "
          "tick box and a user name and password."),
      QStringLiteral("9. The 'Temperature Plot' button opens the chart: choose 'short period' or 'long "
                     "period', then tick 'Activate'. The unit and decimal places follow the main panel and "
                     "may change at any time. You can change the background colour and save a BMP picture "
                     "in the 'Charts' folder under the program's directory. The time span depends on the "
                     "refresh rate: a few minutes for 1 second and short period, many hours for 30 seconds "
                     "and long period. Unticking 'Activate' freezes the chart; ticking it again resets it "
                     "and starts anew."),
  });
}

// Label1 of the About window shows this caption between the two buttons.
QString versionCaption() { return QStringLiteral("Ostrela Vovoviz 2.1"); }

// QStringLiteral accepts only a literal, so the macro must expand to a narrow string literal; any
// other expression fails to compile.
QString contactAddress() { return QStringLiteral(OSTRELA_CONTACT_ADDRESS); }

}  // namespace reference
