#!/usr/bin/env python3
"""Checks CITATION.cff against the rules of the Citation File Format 1.2.0
in citation-schema.json, read as YAML 1.1 as citation tools read it, with
dates kept as text. Usage: check_citation.py CITATION.cff SCHEMA.json"""
import json
import sys

import jsonschema
import yaml


class TextDates(yaml.SafeLoader):
    """A YAML loader that leaves an unquoted date as the text it was."""


TextDates.add_constructor("tag:yaml.org,2002:timestamp", yaml.SafeLoader.construct_yaml_str)

with open(sys.argv[1], encoding="utf-8") as file:
    citation = yaml.load(file, Loader=TextDates)
with open(sys.argv[2], encoding="utf-8") as file:
    schema = json.load(file)
errors = sorted(jsonschema.Draft7Validator(schema).iter_errors(citation), key=str)
for error in errors:
    place = "/".join(str(part) for part in error.absolute_path) or "(top)"
    print(f"{sys.argv[1]}: {place}: {error.message}")
if errors:
    sys.exit(1)
print(f"{sys.argv[1]} follows the Citation File Format 1.2.0")
