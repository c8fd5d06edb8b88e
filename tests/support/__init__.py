"""What the tests of primi share: the dialogue they expect (dialogue), and
how they run the program, wait for what they can see, bound every wait, and
skip a test whose tools are missing (running). CMake puts tests/ on
PYTHONPATH for every test it runs."""
