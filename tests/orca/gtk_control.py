"""A small GTK 3 window for the Orca test's control run: what Orca says for a
toolkit whose bridge is known to work. A labelled entry, then a drop-down
of colour names."""

ENTRY_NAME = "Colour to find"
CHOICES = ("aliceblue", "antiquewhite", "aquamarine", "azure", "beige")


def main():
    # GTK is loaded here: the test reads the names above without a display
    import gi
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gtk

    window = Gtk.Window(title="Orca control")
    window.set_default_size(400, 120)
    window.connect("destroy", Gtk.main_quit)
    grid = Gtk.Grid(row_spacing=8, column_spacing=8, margin=12)

    label = Gtk.Label(label=ENTRY_NAME)
    entry = Gtk.Entry()
    label.set_mnemonic_widget(entry)
    grid.attach(label, 0, 0, 1, 1)
    grid.attach(entry, 1, 0, 1, 1)

    combo = Gtk.ComboBoxText()
    for choice in CHOICES:
        combo.append_text(choice)
    combo.set_active(0)
    combo.get_accessible().set_name("JUCE colour")
    grid.attach(combo, 1, 1, 1, 1)

    window.add(grid)
    window.show_all()
    entry.grab_focus()
    Gtk.main()


if __name__ == "__main__":
    main()
