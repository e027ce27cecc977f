"""Reading and writing the word lists that the build generates: a list is a
set of its non-empty lines; an output is written only when its text changes,
so that a rebuild leaves the resources that depend on it alone."""


def read_words(path):
    with open(path, encoding="utf-8") as f:
        return {line.strip() for line in f if line.strip()}


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
