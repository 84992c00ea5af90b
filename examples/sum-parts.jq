# The --json objects of the parts of one run (wenjian --json --stats, --dry-run or --check with
# --part K/M or --part launcher), read together with jq -s, as the whole tree's counts: the
# folders made, the files and bytes of every count, and the check's differences, which each
# part counts for its own share alone; the worst status, every part's faults, and the longest
# part's time. The folders of the upper layers, which every part walks, are counted by each
# part as there or to be made, so those counts do not add up and are left out.
#   jq -s -f sum-parts.jq part*.json
def sum(f): map(f) | add;
def sum_each(f): sum(f | to_entries) | group_by(.key) | map({key: .[0].key, value: sum(.value)})
                 | from_entries;
{
  mode: .[0].mode,
  parts: length,
  every_part: ((map(.part.k) | unique | length) == .[0].part.m),
  status: (map(.status) | max_by(.code)),
  seconds: (map(.seconds) | max),
  faults: sum(.faults)
} + if .[0].mode == "build" then {
  folders: {made: sum(.folders.made)},
  files: sum_each(.files),
  bytes: sum_each(.bytes)
} elif .[0].mode == "dry_run" then {
  files: sum_each(.files),
  bytes: sum_each(.bytes)
} else {
  checked: {files: sum(.checked.files), bytes: sum(.checked.bytes)},
  differences: sum_each(.differences),
  listed_differences: sum(.listed_differences)
} end
