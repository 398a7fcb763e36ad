#!/usr/bin/python3
"""The status page in headless Chromium, driven through chromedriver.

Arguments: URL, the cpu sensor's temp1_input file, a fresh profile folder,
where to save a screenshot. Exits 0 when every check holds; says why not.
"""
import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

url, cpu_file, profile, screenshot = sys.argv[1:5]

options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--disable-dev-shm-usage", "--user-data-dir=" + profile, "--window-size=360,900"):
    options.add_argument(flag)
options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def card(name):
    return driver.find_element(By.CSS_SELECTOR, 'section.card[data-sensor="%s"]' % name)


def waiting(condition, what, seconds=60):
    try:
        # A card swapped in by the page's refresh leaves the old one stale.
        WebDriverWait(driver, seconds, poll_frequency=0.2,
                      ignored_exceptions=[StaleElementReferenceException]).until(lambda d: condition())
        return True
    except Exception:
        failures.append(what)
        return False


try:
    driver.set_page_load_timeout(60)
    # A phone's screen: headless windows are no narrower than 500 pixels.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 360, "height": 780, "deviceScaleFactor": 1, "mobile": True})
    driver.get(url)
    cards = driver.find_elements(By.CSS_SELECTOR, "section.card")
    check(len(cards) == 2, "two cards, found %d" % len(cards))
    check("41.00 °C" in card("cpu").text, "cpu shows 41.00 °C: " + card("cpu").text)
    check("52.00 °C" in driver.find_elements(By.CSS_SELECTOR, "section.card")[1].text, "disk shows 52.00 °C")
    check("No alarm" in card("cpu").text, "cpu: no alarm yet")
    normal_colour = card("cpu").value_of_css_property("border-left-color")
    width = driver.execute_script("return [document.documentElement.scrollWidth, window.innerWidth]")
    check(width[0] <= width[1] and width[1] <= 360,
          "fits 360 pixels without scrolling sideways: %s" % width)
    check(len(card("cpu").find_elements(By.CSS_SELECTOR, "svg polyline")) >= 1, "a chart line")

    # The page follows the file by itself: no reload.
    driver.execute_script("window.notReloaded = true")
    with open(cpu_file, "w") as f:
        f.write("47250\n")
    if waiting(lambda: "47.25 °C" in card("cpu").text, "cpu follows its file to 47.25 °C"):
        check(driver.execute_script("return window.notReloaded === true"), "updated without a reload")
    if waiting(lambda: "ALARM" in card("cpu").text, "the alarm shows in words"):
        check("alarm" in card("cpu").get_attribute("class"), "the alarm's card is marked")
        check(card("cpu").value_of_css_property("border-left-color") != normal_colour,
              "the alarm shows in colour too")
    driver.save_screenshot(screenshot)

    light = driver.execute_script("return getComputedStyle(document.body).backgroundColor")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                           {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
    dark = driver.execute_script("return getComputedStyle(document.body).backgroundColor")
    check(light != dark, "follows the dark preference: %s / %s" % (light, dark))
    logs = [e for e in driver.get_log("browser") if e.get("level") == "SEVERE"]
    check(not logs, "no errors in the console (a blocked script or style): %s" % logs)
finally:
    driver.quit()

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
