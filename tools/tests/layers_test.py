#!/usr/bin/env python3
"""tools/layers.py on the tree itself, and on a small tree of its own with
one use added per case: each climb is found where it is, and the uses the
order allows pass."""
import os
import sys
import tempfile
import unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, ".."))
import layers  # noqa: E402

# A folder per layer: core, two views in their order, the frame with its tests.
FIXTURE = {
    "tovemo/CMakeLists.txt": "add_subdirectory(core)\nadd_subdirectory(views)\nadd_subdirectory(frame)\n",
    "tovemo/core/CMakeLists.txt": "# The lowest layer.\nadd_library(tovemo_core STATIC core.cpp)\n",
    "tovemo/core/core.h": "#pragma once\n",
    "tovemo/core/core.cpp": '#include "core.h"\n',
    "tovemo/views/CMakeLists.txt": "add_subdirectory(hosting)\nadd_subdirectory(navigator)\n",
    "tovemo/views/hosting/CMakeLists.txt":
        "add_library(tovemo_views_hosting STATIC host.cpp)\ntarget_link_libraries(tovemo_views_hosting PUBLIC tovemo_core)\n",
    "tovemo/views/hosting/host.h": '#include "core.h"\n',
    "tovemo/views/navigator/CMakeLists.txt":
        "add_library(tovemo_views_navigator STATIC navigator.cpp)\n"
        "target_link_libraries(tovemo_views_navigator PUBLIC tovemo_views_hosting tovemo_core)\n",
    "tovemo/views/navigator/navigator.h": '#include "host.h"\n',
    "tovemo/frame/CMakeLists.txt":
        "add_library(tovemo_main_frame STATIC main_frame.cpp)\ntarget_link_libraries(tovemo_main_frame PUBLIC tovemo_views_navigator)\n",
    "tovemo/frame/main_frame.h": '#include "navigator.h"\n#include "core.h"\n',
    "tovemo/frame/tests/CMakeLists.txt":
        "tovemo_add_test(tovemo_frame_tests SOURCES main_frame_test.cpp LIBS tovemo_main_frame)\n"
        "target_include_directories(tovemo_frame_tests PRIVATE ${PROJECT_SOURCE_DIR}/tovemo/views/hosting)\n",
    "tovemo/frame/tests/main_frame_test.cpp": '#include "main_frame.h"\n#include "host.h"\n',
}

# (what, file, line added, what the one problem names; None: no problem)
CASES = [
    ("a lower folder includes a higher one's header", "tovemo/core/core.cpp", '#include "main_frame.h"',
     "tovemo/core/core.cpp:2: uses main_frame.h of tovemo/frame"),
    ("a lower library links a higher one", "tovemo/core/CMakeLists.txt", "target_link_libraries(tovemo_core PUBLIC tovemo_main_frame)",
     "tovemo/core/CMakeLists.txt:3: uses tovemo_main_frame of tovemo/frame"),
    ("a lower folder names a higher one's path", "tovemo/views/hosting/CMakeLists.txt",
     "target_sources(tovemo_views_hosting PRIVATE ${PROJECT_SOURCE_DIR}/tovemo/frame/tests/helper.cpp)",
     "tovemo/views/hosting/CMakeLists.txt:3: uses the path tovemo/frame/tests/helper.cpp of tovemo/frame"),
    ("a lower folder depends on a higher program", "tovemo/core/CMakeLists.txt", "add_dependencies(tovemo_core tovemo_frame_tests)",
     "uses tovemo_frame_tests of tovemo/frame"),
    ("within a layer, an earlier folder uses a later one", "tovemo/views/hosting/host.h", '#include "navigator.h"',
     "tovemo/views/hosting/host.h:2: uses navigator.h of tovemo/views/navigator"),
    ("a relative include", "tovemo/core/core.cpp", '#include "../frame/main_frame.h"', "a relative path hides the folder"),
    ("a folder in no layer", "tovemo/extra/CMakeLists.txt", "add_library(tovemo_extra STATIC extra.cpp)",
     "tovemo/extra/CMakeLists.txt: in no layer"),
    ("a higher library named in a comment only", "tovemo/core/CMakeLists.txt", "# tovemo_main_frame links this library", None),
    ("a test of a higher folder uses a lower one", "tovemo/frame/tests/main_frame_test.cpp", '#include "core.h"', None),
]


def make_tree(root, added_file=None, added_line=None):
    files = dict(FIXTURE)
    if added_file:
        files[added_file] = files.get(added_file, "") + added_line + "\n"
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


class Layers(unittest.TestCase):
    def test_the_tree_has_no_climb(self):
        self.assertEqual(layers.check(os.path.join(here, "..", "..")), [])

    def test_each_use_is_judged_by_the_order(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root)
            self.assertEqual(layers.check(root), [])
        for what, added_file, added_line, named in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                make_tree(root, added_file, added_line)
                problems = layers.check(root)
                if named is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(named, problems[0])


if __name__ == "__main__":
    unittest.main()
