"""The workflows pass workflow_powers.py, and each fault it looks for, made
in a copy of the release workflow, is found."""

import copy
import glob
import os
import unittest

import yaml

from workflow_powers import faults

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WORKFLOWS = sorted(glob.glob(os.path.join(TOP, ".github", "workflows", "*.yml")))


def load(path):
    with open(path) as file:
        return yaml.safe_load(file)


def step(job, uses):
    return next(step for step in job["steps"] if step.get("uses", "").startswith(uses))


# Each fault, made by a change to the release workflow, and what is said,
# or the list of what is said.
FAULTS = [
    (
        "a deployment of the page that may publish a release",
        lambda workflow: workflow["jobs"]["pages"]["permissions"].update(contents="write"),
        "job pages: deploys the page, with write powers ['contents', 'id-token', 'pages'],"
        " not pages and id-token alone",
    ),
    (
        "a deployment of the page without its id-token",
        lambda workflow: workflow["jobs"]["pages"]["permissions"].pop("id-token"),
        "job pages: deploys the page, with write powers ['pages'], not pages and id-token alone",
    ),
    (
        "a publish that may write the page",
        lambda workflow: workflow["jobs"]["publish"]["permissions"].update(pages="write"),
        "job publish: may write pages, yet deploys none",
    ),
    (
        "a build that may publish",
        lambda workflow: workflow["jobs"]["build"]["permissions"].update(contents="write"),
        "job build: builds, yet may write contents",
    ),
    (
        "a build that may mint an id-token",
        lambda workflow: workflow["jobs"]["build"]["permissions"].update({"id-token": "write"}),
        "job build: builds, yet may write id-token",
    ),
    (
        "a build with the token's default permissions",
        lambda workflow: [
            workflow.pop("permissions"),
            workflow["jobs"]["build"].pop("permissions"),
        ],
        "job build: builds, yet may write everything the token's default allows",
    ),
    (
        "a build that reads the signing key",
        lambda workflow: workflow["jobs"]["build"]["env"].update(
            KEY="${{ secrets.MINISIGN_SECRET_KEY }}"
        ),
        "job build: builds, yet reads a secret",
    ),
    (
        "a publish that builds the release with its secrets",
        lambda workflow: workflow["jobs"]["publish"]["steps"].append(
            {"run": "bash packaging/release"}
        ),
        [
            "job publish: builds, yet may write attestations",
            "job publish: builds, yet may write contents",
            "job publish: builds, yet may write id-token",
            "job publish: builds, yet reads a secret",
        ],
    ),
    (
        "an action named by its tag",
        lambda workflow: step(workflow["jobs"]["publish"], "softprops/").update(
            uses="softprops/action-gh-release@v2"
        ),
        "job publish: softprops/action-gh-release@v2 is not pinned by its full commit",
    ),
    (
        "a checkout that keeps its token",
        lambda workflow: step(workflow["jobs"]["build"], "actions/checkout@").pop("with"),
        "job build: its checkout keeps its token (persist-credentials: false)",
    ),
    (
        "a job without a time limit",
        lambda workflow: workflow["jobs"]["publish"].pop("timeout-minutes"),
        "job publish: has no timeout-minutes",
    ),
    (
        "a container named by its tag",
        lambda workflow: workflow["jobs"]["build"].update(container="debian:12"),
        "job build: its container debian:12 is not named by its digest",
    ),
]


class WorkflowPowers(unittest.TestCase):
    def test_the_workflows_have_no_fault(self):
        self.assertTrue(WORKFLOWS)
        for path in WORKFLOWS:
            with self.subTest(workflow=os.path.basename(path)):
                self.assertEqual(faults(load(path)), [])

    def test_each_fault_is_found(self):
        release = load(os.path.join(TOP, ".github", "workflows", "release.yml"))
        for what, change, said in FAULTS:
            with self.subTest(what):
                workflow = copy.deepcopy(release)
                change(workflow)
                self.assertEqual(faults(workflow), said if isinstance(said, list) else [said])


if __name__ == "__main__":
    unittest.main()
