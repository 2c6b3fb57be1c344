"""What a screen reader finds of the window and the send dialog through AT-SPI.

Run inside atspi_session.sh:
    atspi_test.py SHOWN_WINDOW DIALER_SIM
SHOWN_WINDOW is the window shown with the keyboard focus (ui-shown-window),
DIALER_SIM the simulated dialer the send dialog talks to.

A field is spoken as the screen reader Orca speaks it: by the names of the
targets of its first "labelled by" relation, else by its own name.
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi
from gi.repository import GLib

SHOWN_WINDOW = DIALER_SIM = None
FIELD_ROLES = {
    pyatspi.ROLE_TEXT,
    pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_RADIO_BUTTON,
}
# Every configuration field and the port list.
FIELD_COUNT = 189
TIMEOUT = 20


def wait_for(condition, what, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = condition()
        if found:
            return found
        time.sleep(0.05)
    raise AssertionError("gave up waiting for " + what)


def application(pid):
    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop[i]
            try:
                if app is not None and app.get_process_id() == pid and app.childCount:
                    return app
            except Exception:
                pass
        return None

    return wait_for(find, "the program on the accessibility bus")


def descendants(root, keep):
    found = []
    stack = [root]
    while stack:
        obj = stack.pop()
        for i in range(obj.childCount):
            child = obj[i]
            if child is None:
                continue
            if keep(child):
                found.append(child)
            stack.append(child)
    return found


def has_state(obj, state):
    return obj.getState().contains(state)


def spoken(obj):
    """The words a field is spoken by, as Orca takes them."""
    labelled = [r for r in obj.getRelationSet()
                if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
    if labelled:
        names = [labelled[0].getTarget(i).name for i in range(labelled[0].getNTargets())]
        if names:
            return " ".join(names)
    return obj.name


def showing_fields(window):
    return descendants(window, lambda o: o.getRole() in FIELD_ROLES
                       and has_state(o, pyatspi.STATE_SHOWING))


def hear(event_types, action, heard, timeout=TIMEOUT):
    """Runs `action`, then listens until `heard(event)` holds for an event."""
    got = []
    loop = GLib.MainLoop()

    def listener(event):
        if heard(event):
            got.append(event)
            loop.quit()

    for event_type in event_types:
        pyatspi.Registry.registerEventListener(listener, event_type)
    GLib.timeout_add(0, lambda: action() and False)
    GLib.timeout_add_seconds(timeout, loop.quit)
    loop.run()
    for event_type in event_types:
        pyatspi.Registry.deregisterEventListener(listener, event_type)
    return got


class Program:
    def __init__(self, *command):
        self.process = subprocess.Popen(command)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=TIMEOUT)


class WindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = Program(SHOWN_WINDOW)
        app = application(cls.program.process.pid)
        cls.window = wait_for(lambda: app[0] if app[0].childCount else None, "the window")

    @classmethod
    def tearDownClass(cls):
        cls.program.stop()

    def select_pages(self, page):
        """Turns every page control to its first (0) or second (1) page."""
        tabs = [t[page] for t in descendants(
            self.window, lambda o: o.getRole() == pyatspi.ROLE_PAGE_TAB_LIST)]
        self.assertEqual(len(tabs), 3)
        for tab in tabs:
            tab.queryAction().doAction(0)
        # Qt marks the current tab of a page control as focused.
        wait_for(lambda: all(has_state(tab, pyatspi.STATE_FOCUSED) for tab in tabs), "the pages")

    def test_every_field_on_both_pages_is_spoken_by_a_place_of_its_own(self):
        # The status group and the port list show with both pages, spoken
        # alike each time; any other field spoken like another one is missed.
        said = set()
        for page in (1, 0):
            self.select_pages(page)
            said.update(spoken(field) for field in showing_fields(self.window))
        self.assertEqual(len(said), FIELD_COUNT, sorted(said))
        self.assertNotIn("", said)
        for words in [
            "Input 1, SMS number 1",
            "Input 2, SMS text on deactivation",
            "Input 1, sound-message number 8",
            "Input 2, polarity NC",
            "Status SMS, number 3",
            "Status SMS, hour, 00",
            "Output 2, ringing position 64",
            "Output 1, DTMF code off",
            "Output 2, relay time in seconds",
            "Port, ttyS0",
        ]:
            self.assertIn(words, said)
        # The list's item may have changed in another test.
        self.assertTrue(any(w.startswith("Status SMS, interval in days, ") for w in said))

    def test_the_relay_times_are_spin_buttons_with_their_range(self):
        self.select_pages(0)
        spins = descendants(self.window, lambda o: o.getRole() == pyatspi.ROLE_SPIN_BUTTON)
        self.assertEqual(len(spins), 2)
        value = spins[0].queryValue()
        self.assertEqual((value.minimumValue, value.maximumValue, value.currentValue), (0, 255, 0))
        self.assertEqual(spins[0].queryText().getText(0, -1), "0")

    def test_a_list_keeps_its_items_and_speaks_a_new_one(self):
        self.select_pages(0)
        interval = next(o for o in showing_fields(self.window)
                        if o.name.startswith("Status SMS, interval in days"))
        self.assertTrue(has_state(interval, pyatspi.STATE_EXPANDABLE))
        self.assertEqual(interval.childCount, 1)
        self.assertEqual(interval[0].getRole(), pyatspi.ROLE_LIST)
        self.assertTrue(interval.queryComponent().grabFocus())
        wait_for(lambda: has_state(interval, pyatspi.STATE_FOCUSED), "the list's focus")

        def press_down():
            pyatspi.Registry.generateKeyboardEvent(116, None, pyatspi.KEY_PRESSRELEASE)

        # A key sent before the X server gives the window its input is lost:
        # press again only while the list still holds its first item.
        for _ in range(3):
            heard = hear(["object:property-change:accessible-value"], press_down,
                         lambda event: event.source == interval, timeout=8)
            if heard or interval.queryValue().currentValue != 0:
                break
        self.assertTrue(heard, "no value-changed event")
        self.assertEqual(interval.name, "Status SMS, interval in days, 1")
        self.assertEqual(interval.queryValue().currentValue, 1)


class SendDialogTest(unittest.TestCase):
    def test_the_dialog_names_its_progress_and_announces_each_status(self):
        with tempfile.TemporaryDirectory() as store:
            registry = os.path.join(store, "registry.reg")
            dialer = subprocess.Popen([DIALER_SIM, "--registry", registry, "--pace"],
                                      stdout=subprocess.PIPE, text=True)
            try:
                self.assertIn("dialer on", dialer.stdout.readline())
                announced = []

                def start():
                    self.program = Program(SHOWN_WINDOW, "--registry", registry, "--send-dialog")

                def sending(event):
                    if event.source.getRole() == pyatspi.ROLE_NOTIFICATION and event.detail1:
                        announced.append(event.source.name)
                        dialog = event.source.parent
                        bars = descendants(dialog, lambda o: o.getRole() == pyatspi.ROLE_PROGRESS_BAR)
                        announced.append((dialog.name, dialog.description, [b.name for b in bars]))
                    return "Posielam konfiguračné dáta..." in announced

                hear(["object:state-changed:showing"], start, sending)
                self.program.stop()
                self.assertIn("Posielam konfiguračné dáta...", announced)
                self.assertIn(("Send data to dialer", "Posielam konfiguračné dáta...",
                               ["Records written"]), announced)
            finally:
                dialer.terminate()
                dialer.wait(timeout=TIMEOUT)


if __name__ == "__main__":
    SHOWN_WINDOW, DIALER_SIM = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
