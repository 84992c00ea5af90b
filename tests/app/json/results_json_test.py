#!/usr/bin/env python3
"""wenjian --json, read by Python's JSON parser: every mode, its faults, odd bytes in a path, and
four parts summed by the README's jq script into a one-process run's counts. Under Wine for the
Windows build.

    results_json_test.py WENJIAN JQ SUM_PARTS_JQ README [FAULT_INJECTION_LIBRARY]
"""
import base64
import errno
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAM, JQ, SUM_PARTS, README = sys.argv[1:5]
FAULT_INJECTION = sys.argv[5] if len(sys.argv) > 5 else None
ON_WINDOWS = PROGRAM.endswith(".exe")
LAUNCHER_VARIABLES = ["OMPI_COMM_WORLD_RANK", "OMPI_COMM_WORLD_SIZE", "PMI_RANK", "PMI_SIZE",
                      "PMIX_RANK", "SLURM_PROCID", "SLURM_NTASKS", "JOB_COMPLETION_INDEX",
                      "WENJIAN_PARTS"]


def wine():
    return shutil.which("wine64") or "/usr/lib/wine/wine64"


class results_json(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="wenjian-json-")
        self.addCleanup(shutil.rmtree, self.folder)

    def path(self, relative):
        return os.path.join(self.folder, relative)

    def run_wenjian(self, *arguments, environment=None):
        env = {k: v for k, v in os.environ.items() if k not in LAUNCHER_VARIABLES}
        env.update(environment or {})
        command = [PROGRAM, *arguments]
        if ON_WINDOWS:
            env.setdefault("WINEPREFIX", os.path.expanduser("~/.wine-gongjv"))
            env.setdefault("WINEDEBUG", "-all")
            # Wine reads the arguments in the locale's character set.
            env["LC_ALL"] = "C.UTF-8"
            command = [wine(), *command]
        arguments_bytes = [a if isinstance(a, bytes) else a.encode() for a in command]
        # Into files, not pipes: the wineserver that a first Wine program starts inherits them
        # and lingers, and a pipe would not end before it does.
        with tempfile.TemporaryFile() as output, tempfile.TemporaryFile() as error:
            done = subprocess.run(arguments_bytes, cwd=self.folder, env=env, stdout=output,
                                  stderr=error, stdin=subprocess.DEVNULL, timeout=120)
            output.seek(0)
            error.seek(0)
            done.stdout, done.stderr = output.read(), error.read()
        return done

    def results(self, *arguments, status=0, environment=None):
        """The one JSON object standard output holds; json.loads refuses anything beside it."""
        done = self.run_wenjian(*arguments, environment=environment)
        if status is not None:
            self.assertEqual(done.returncode, status, done.stderr)
        # ASCII alone, whatever the paths hold.
        text = done.stdout.decode("ascii")
        self.assertTrue(text.endswith("\n"))
        results = json.loads(text)
        self.assertEqual(results["status"]["code"], done.returncode)
        return results

    def sum_parts(self, objects):
        done = subprocess.run([JQ, "-s", "-c", "-f", SUM_PARTS], capture_output=True,
                              input="".join(json.dumps(o) + "\n" for o in objects).encode(),
                              check=True)
        return json.loads(done.stdout)

    @staticmethod
    def slashed(path):
        return path.replace("\\", "/")

    def test_build_tells_what_it_made_and_what_was_there(self):
        fresh = self.results("--json", "--stats", "--files", "2", "--size", "1K", "2", "3", "t/")
        self.assertEqual(fresh["program"], "wenjian")
        self.assertEqual(fresh["mode"], "build")
        self.assertRegex(fresh["version"], r"^\d+\.\d+\.\d+")
        self.assertEqual(fresh["shape"], {
            "layers": 2, "folders_per_folder": 3, "location": "t/", "files_per_folder": 2,
            "in_every_folder": False, "size_min": 1024, "size_max": 1024,
            "seed": str(0x77656e6a69616e31)})
        self.assertEqual(fresh["part"], {"k": 1, "m": 1, "given": "none"})
        # The location, 3 and 9 folders; 2 files in each of the last layer's 9.
        self.assertEqual(fresh["folders"], {"made": 13, "already_there": 0})
        self.assertEqual(fresh["files"], {"made": 18, "already_there": 0})
        self.assertEqual(fresh["bytes"], {"written": 18 * 1024})
        self.assertGreaterEqual(fresh["seconds"], 0)
        self.assertGreater(fresh["rate"]["files_per_second"], 0)
        self.assertEqual(fresh["status"], {"code": 0, "word": "complete"})
        self.assertEqual(fresh["faults"], [])

        again = self.results("--json", "--stats", "--files", "2", "--size", "1K", "2", "3", "t/")
        self.assertEqual(again["folders"], {"made": 0, "already_there": 12})
        self.assertEqual(again["files"], {"made": 0, "already_there": 18})
        # Without files, the shape says nothing of them but their count.
        bare = self.results("--json", "--stats", "1", "2", "u/")
        self.assertEqual(bare["shape"], {"layers": 1, "folders_per_folder": 2, "location": "u/",
                                         "files_per_folder": 0})

    def test_failed_build_names_the_folder_it_stopped_at(self):
        os.makedirs(self.path("t"))
        open(self.path("t/w2"), "w").close()
        failed = self.results("--json", "--stats", "1", "3", "t/", status=1)
        self.assertEqual(failed["status"]["word"], "failed")
        self.assertEqual(len(failed["faults"]), 1)
        fault = failed["faults"][0]
        self.assertEqual(self.slashed(fault["path"]), "t/w2")
        self.assertEqual(fault["step"], "make")
        self.assertTrue(fault["error"])
        self.assertEqual(failed["folders"]["made"], 1)

    def test_dry_run_counts_what_is_there_and_to_be_made(self):
        self.results("--json", "--stats", "--files", "1", "1", "2", "t/")
        shutil.rmtree(self.path("t/w2"))
        dry = self.results("--json", "--dry-run", "--files", "1", "1", "3", "t/")
        self.assertEqual(dry["mode"], "dry_run")
        self.assertEqual(dry["folders"], {"total": 3, "already_there": 1, "to_make": 2})
        self.assertEqual(dry["files"], {"total": 3, "already_there": 1, "cut_short": 0,
                                        "to_make": 2})
        self.assertEqual(dry["bytes"]["to_write"], 2 * 4096)
        self.assertIs(dry["room"]["enough"], True)
        self.assertEqual(dry["status"], {"code": 0, "word": "ready"})
        self.assertTrue(os.path.exists(self.path("t/w1")) and not os.path.exists(self.path("t/w2")))

        os.makedirs(self.path("in-the-way"))
        open(self.path("in-the-way/w1"), "w").close()
        blocked = self.results("--json", "--dry-run", "1", "2", "in-the-way/", status=1)
        self.assertEqual(blocked["status"]["word"], "blocked")
        self.assertEqual(blocked["in_the_way"], 1)
        self.assertEqual(blocked["faults_left_out"], 0)
        self.assertEqual([self.slashed(f["path"]) for f in blocked["faults"]], ["in-the-way/w1"])

    def test_check_lists_each_kind_of_difference_with_its_path(self):
        shape = ["--files", "2", "--size", "100", "2", "3"]
        self.results("--json", "--stats", *shape, "t/")
        exact = self.results("--json", "--check", *shape, "t/")
        self.assertEqual(exact["status"], {"code": 0, "word": "exact"})
        self.assertEqual(exact["checked"], {"folders": 12, "files": 18, "bytes": 1800})
        self.assertEqual(exact["differences"]["total"], 0)
        self.assertEqual(exact["listed_differences"], [])

        shutil.rmtree(self.path("t/w3/w3"))
        os.remove(self.path("t/w1/w1/f1"))
        open(self.path("t/w1/notes"), "w").close()
        shutil.rmtree(self.path("t/w2/w1"))
        open(self.path("t/w2/w1"), "w").close()
        with open(self.path("t/w1/w2/f2"), "ab") as longer:
            longer.write(b"x")
        with open(self.path("t/w1/w3/f1"), "r+b") as changed:
            changed.seek(40)
            first = changed.read(1)
            changed.seek(40)
            changed.write(bytes([first[0] ^ 1]))
        broken = self.results("--json", "--check", "-j", "3", *shape, "t/", status=1)
        self.assertEqual(broken["status"]["word"], "differs")
        listed = {(d["kind"], self.slashed(d["path"])): d for d in broken["listed_differences"]}
        expected = [
            ("missing_folder", "t/w3/w3/", {}),
            ("missing_file", "t/w1/w1/f1", {}),
            ("extra", "t/w1/notes", {}),
            ("wrong_kind", "t/w2/w1/", {"found": "file"}),
            ("wrong_size", "t/w1/w2/f2", {"size": 101, "size_due": 100}),
            ("wrong_content", "t/w1/w3/f1", {"first_differing_byte": 40}),
        ]
        for kind, path, details in expected:
            with self.subTest(kind=kind):
                self.assertIn((kind, path), listed)
                for key, value in details.items():
                    self.assertEqual(listed[(kind, path)][key], value)
                self.assertEqual(broken["differences"][kind], 1)
        self.assertEqual(broken["differences"]["total"], len(expected))
        self.assertEqual(len(listed), len(expected))

    def test_check_names_what_it_could_not_read_with_the_reason(self):
        if not FAULT_INJECTION:
            self.skipTest("no fault injection library in this build")
        self.results("--json", "--stats", "--files", "1", "1", "1", "t/")
        # Every read fails, as on a failing disk; permissions would not stop root.
        broken = self.results("--json", "--check", "--files", "1", "1", "1", "t/", status=1,
                              environment={"LD_PRELOAD": FAULT_INJECTION,
                                           "GONGJV_FAULTS": "read:EIO",
                                           "ASAN_OPTIONS": "verify_asan_link_order=0"})
        self.assertEqual(broken["differences"]["unreadable"], 1)
        self.assertEqual(broken["listed_differences"],
                         [{"kind": "unreadable", "path": "t/w1/f1",
                           "error": os.strerror(errno.EIO)}])

    def test_check_lists_ten_of_a_kind_and_counts_the_rest(self):
        self.results("--json", "--stats", "1", "1", "t/")
        for index in range(12):
            open(self.path(f"t/w1/extra{index}"), "w").close()
        broken = self.results("--json", "--check", "1", "1", "t/", status=1)
        self.assertEqual(broken["differences"]["extra"], 12)
        self.assertEqual(broken["listed_per_kind_at_most"], 10)
        self.assertEqual(len(broken["listed_differences"]), 10)

    def test_paths_keep_every_byte(self):
        # name, the path as text, whether the bytes are all characters.
        cases = [
            ("中文 ü/", "中文 ü/", True),
            ("smile \U0001F600/", "smile \U0001F600/", True),
        ]
        # Windows names hold no control character, quote or backslash, and its arguments come
        # as UTF-16: whole characters.
        if not ON_WINDOWS:
            cases += [
                ('q"b\\\t\x01\x1b\x7f/', 'q"b\\\t\x01\x1b\x7f/', True),
                (b"latin\xe9/", "latin\ufffd/", False),
                (b"overlong\xc0\xaf/", "overlong\ufffd\ufffd/", False),
                (b"cut\xe4\xb8/", "cut\ufffd\ufffd/", False),
                (b"surrogate\xed\xa0\x80/", "surrogate\ufffd\ufffd\ufffd/", False),
                (b"past\xf4\x90\x80\x80/", "past\ufffd\ufffd\ufffd\ufffd/", False),
            ]
        for name, text, whole in cases:
            with self.subTest(name=name):
                built = self.results("--json", "--stats", "1", "1", name)
                self.assertEqual(built["shape"]["location"], text)
                raw = name if isinstance(name, bytes) else name.encode()
                if whole:
                    self.assertNotIn("location_base64", built["shape"])
                else:
                    self.assertEqual(base64.b64decode(built["shape"]["location_base64"]), raw)
                    self.assertTrue(os.path.isdir(os.path.join(self.folder.encode(), raw)))
        # A path the check names carries its bytes too.
        if not ON_WINDOWS:
            raw = b"t/w1/odd\xff"
            os.makedirs(self.path("t/w1"))
            open(os.path.join(self.folder.encode(), raw), "w").close()
            broken = self.results("--json", "--check", "1", "1", "t/", status=1)
            (extra,) = broken["listed_differences"]
            self.assertEqual(extra["path"], "t/w1/odd\ufffd")
            self.assertEqual(base64.b64decode(extra["path_base64"]), raw)

    def test_paths_are_read_in_the_locales_character_set(self):
        if ON_WINDOWS:
            self.skipTest("Windows paths are in the program's code page")
        if "zh_CN.gb18030" not in subprocess.run(["locale", "-a"], capture_output=True,
                                                 text=True).stdout.split():
            self.skipTest("the zh_CN.GB18030 locale is not installed")
        built = self.results("--json", "--stats", "0", "1", b"\xd6\xd0/",
                             environment={"LC_ALL": "zh_CN.GB18030"})
        self.assertEqual(built["shape"]["location"], "中/")
        self.assertNotIn("location_base64", built["shape"])

    def test_part_tells_how_it_was_given(self):
        by_option = self.results("--json", "--dry-run", "--part", "2/4", "2", "3", "t/")
        self.assertEqual(by_option["part"], {"k": 2, "m": 4, "given": "option"})
        by_launcher = self.results("--json", "--dry-run", "--part", "launcher", "2", "3", "t/",
                                   environment={"PMI_RANK": "2", "PMI_SIZE": "4"})
        self.assertEqual(by_launcher["part"], {"k": 3, "m": 4, "given": "launcher",
                                               "rank_variable": "PMI_RANK",
                                               "size_variable": "PMI_SIZE"})

    def test_four_parts_summed_give_one_run(self):
        shape = ["--files", "3", "--size", "10-2K", "--in-every-folder", "3", "4"]
        whole = self.results("--json", "--stats", *shape, "one/")
        parts = [self.results("--json", "--stats", "--part", f"{k}/4", *shape, "four/")
                 for k in range(1, 5)]
        summed = self.sum_parts(parts)
        self.assertEqual((summed["parts"], summed["every_part"]), (4, True))
        self.assertEqual(summed["status"]["code"], 0)
        self.assertEqual(summed["folders"]["made"], whole["folders"]["made"])
        self.assertEqual(summed["files"], whole["files"])
        self.assertEqual(summed["bytes"], whole["bytes"])

        for folder in ("one", "four"):
            os.remove(self.path(f"{folder}/w4/w1/f2"))
            os.remove(self.path(f"{folder}/w1/w3/f1"))
        whole_dry_run = self.results("--json", "--dry-run", *shape, "one/")
        dry_runs = self.sum_parts([
            self.results("--json", "--dry-run", "--part", f"{k}/4", *shape, "four/")
            for k in range(1, 5)])
        self.assertEqual(dry_runs["files"], whole_dry_run["files"])
        self.assertEqual(dry_runs["bytes"], whole_dry_run["bytes"])
        self.assertEqual(dry_runs["files"]["to_make"], 2)

        for folder in ("one", "four"):
            open(self.path(f"{folder}/w2/stray"), "w").close()
        whole_check = self.results("--json", "--check", *shape, "one/", status=1)
        part_checks = [self.results("--json", "--check", "--part", f"{k}/4", *shape, "four/",
                                    status=None) for k in range(1, 5)]
        checked = self.sum_parts(part_checks)
        self.assertEqual(checked["status"]["code"], 1)
        self.assertEqual(checked["differences"], whole_check["differences"])
        self.assertEqual(checked["checked"]["files"], whole_check["checked"]["files"])
        self.assertEqual(checked["checked"]["bytes"], whole_check["checked"]["bytes"])
        self.assertEqual(sorted(self.slashed(d["path"]) for d in checked["listed_differences"]),
                         ["four/w1/w3/f1", "four/w2/stray", "four/w4/w1/f2"])

    def test_readme_shows_the_script_as_it_stands_in_examples(self):
        with open(SUM_PARTS) as script, open(README) as readme:
            self.assertTrue(script.read() in readme.read(), "the README differs from " + SUM_PARTS)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
